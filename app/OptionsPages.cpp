// The Options sheet's Plan, Camera, Galleries and Texture Mapper pages.
#include "app/OptionsDialog.h"

#include "app/MainFrame.h"
#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "gallery/GalleryBar.h"
#include "plan/Plan.h"
#include "plan/PlanObjPolygon.h"
#include "plan/PlanSettings.h"
#include "platform/ColorDialog.h"
#include "platform/DataExchange.h"
#include "platform/FolderDialog.h"
#include "platform/Prompt.h"
#include "platform/SpinButton.h"
#include "platform/WndId.h"
#include "renderhost/RenderKitList.h"
#include "res/resource.h"
#include "texmap/TilingSettings.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <array>

namespace {

// The exchange and GetDlgItem find a control by these numbers, so two controls of one page must
// not share one. A radio group takes consecutive numbers from its FIRST entry: the six scales use
// 137 to 142 and the three sort orders 129 to 131, and these must stay free on their page.
enum : UINT {
    // Plan
    IDC_GRID_SPACING = 1051,
    IDC_GRID_VISIBLE = 133,
    IDC_GRID_ACTIVE = 134,
    IDC_SNAP_FIRST = 137,
    IDC_WALL = 1025,
    IDC_FLOOR = 1026,
    IDC_CEILING = 1027,
    IDC_GRANULARITY = 1122,
    IDC_GRANULARITY_SPIN = 1124,
    IDC_TENSION = 1123,
    // Camera
    IDC_ENGINES = 1028,
    IDC_XPPM = 1049,
    IDC_YPPM = 1050,
    IDC_BACKGROUND = 1032,
    IDC_COLLIDER = 1104,
    // Galleries
    IDC_KIND = 1000,
    IDC_PATH = 1004,
    IDC_BROWSE = 1001,
    IDC_SUBFOLDERS = 1005,
    IDC_WIDTH = 1006,
    IDC_WIDTH_SPIN = 1002,
    IDC_HEIGHT = 1007,
    IDC_HEIGHT_SPIN = 1003,
    IDC_SORT_FIRST = 129,
    IDC_TOOLTIPS = 1008,
    IDC_TITLES = 1011,
    IDC_ANIMATION = 135,
    IDC_FAST_LOAD = 1010,
    IDC_GALLERY_RESET = 1009,
    // Texture Mapper
    IDC_TILE_S = 1052,
    IDC_TILE_T = 1053,
    IDC_TOOL_TILE_S = 122,
    IDC_TOOL_TILE_T = 123,
};

// Scale buttons have indexes 0 to 5. The first five stand for 1 to 5, but the last stands for 10,
// so an index is not simply the scale less one.
constexpr int kSnapCount = 6;

// Numbers a control and hands the same pointer back, so that creation and numbering fit in one
// expression. It takes no ownership: the control's Qt parent still deletes it.
template <class T>
T* WithId(T* control, UINT nID)
{
    SetDlgCtrlID(control, nID);
    return control;
}

// Adds one grid row: the label in column 0, the edit in column 1 and, when given, the unit in
// column 2. Without a unit column 2 stays empty, and callers put the edit's spin button there. The
// buddy link lets the label's & shortcut move the focus to the edit.
QLineEdit* AddEdit(QGridLayout* grid, int row, const QString& label, UINT nID, QWidget* parent, const QString& unit = {})
{
    auto* edit = WithId(new QLineEdit(parent), nID);
    auto* text = new QLabel(label, parent);
    text->setBuddy(edit);
    grid->addWidget(text, row, 0);
    grid->addWidget(edit, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, parent), row, 2);
    return edit;
}

} // namespace

// ---- Plan ----------------------------------------------------------------------------------

CPlanOptionsPage::CPlanOptionsPage()
    : CPropertyPage(IDD_OPTIONS_PLAN, QStringLiteral("Plan")),
      m_bGridActive(g_PlanSettings.bGridActive),
      m_bGridVisible(g_PlanSettings.bGridVisible),
      m_nSnapIndex(g_PlanSettings.nGridSnap == 10 ? 5 : g_PlanSettings.nGridSnap - 1),
      m_dSpacing(g_PlanSettings.dGridSize),
      m_dWall(g_PlanSettings.dWallThickness),
      m_dFloor(g_PlanSettings.dFloorThickness),
      m_dCeiling(g_PlanSettings.dCeilingThickness),
      m_dTension(CPlanObjPolygon::s_dTension),
      m_nGranularity(CPlanObjPolygon::s_nSubdivisions)
{
}

// Builds the controls first and calls the base afterwards, because the exchange that fills the
// page looks controls up by their numbers. The scale buttons are set last, when both they and the
// Active grid value are in place.
BOOL CPlanOptionsPage::OnInitDialog()
{
    auto* grid = new QGroupBox(QStringLiteral("Grid"), this);
    auto* gridLayout = new QGridLayout(grid);
    auto* spacing = AddEdit(gridLayout, 0, QStringLiteral("&Spacing:"), IDC_GRID_SPACING, grid);
    auto* visible = WithId(new QCheckBox(QStringLiteral("&Visible grid"), grid), IDC_GRID_VISIBLE);
    auto* active = WithId(new QCheckBox(QStringLiteral("&Active grid"), grid), IDC_GRID_ACTIVE);
    gridLayout->addWidget(visible, 1, 0, 1, 2);
    gridLayout->addWidget(active, 2, 0, 1, 2);
    auto* scales = new QHBoxLayout;
    // The position in this table is the button's index and must agree with the conversions in the
    // constructor and OnApply: entry 0 is scale 1, entry 4 is scale 5, entry 5 is scale 10.
    static const char* const kScaleTexts[kSnapCount] = {"1:1", "1:2", "1:3", "1:4", "1:5", "1:10"};
    for (int i = 0; i < kSnapCount; ++i) {
        auto* radio = WithId(new QRadioButton(QString::fromLatin1(kScaleTexts[i]), grid), static_cast<UINT>(IDC_SNAP_FIRST + i));
        scales->addWidget(radio);
        // The clicked signal comes from the user's clicks and not from setChecked, so filling the
        // page does not call OnChange through the buttons.
        QObject::connect(radio, &QRadioButton::clicked, this, [this] { OnChange(); });
    }
    gridLayout->addLayout(scales, 3, 0, 1, 3);

    auto* thickness = new QGroupBox(QStringLiteral("Thickness:"), this);
    auto* thicknessLayout = new QGridLayout(thickness);
    AddEdit(thicknessLayout, 0, QStringLiteral("&Wall:"), IDC_WALL, thickness);
    AddEdit(thicknessLayout, 1, QStringLiteral("&Floor:"), IDC_FLOOR, thickness);
    AddEdit(thicknessLayout, 2, QStringLiteral("&Ceiling:"), IDC_CEILING, thickness);

    auto* spline = new QGroupBox(QStringLiteral("Spline"), this);
    auto* splineLayout = new QGridLayout(spline);
    auto* granularity = AddEdit(splineLayout, 0, QStringLiteral("&Granularity:"), IDC_GRANULARITY, spline);
    auto* spin = WithId(new CSpinButtonCtrl(granularity, spline), IDC_GRANULARITY_SPIN);
    // The same range is checked in DoDataExchange, since a number can also be typed without the
    // arrows. Change both together.
    spin->SetRange(1, 16);
    splineLayout->addWidget(spin, 0, 2);
    AddEdit(splineLayout, 1, QStringLiteral("&Tension:"), IDC_TENSION, spline);

    auto* right = new QVBoxLayout;
    right->addWidget(thickness);
    right->addWidget(spline);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(right, 1);

    QObject::connect(spacing, &QLineEdit::textChanged, this, [this] { OnChange(); });
    QObject::connect(visible, &QCheckBox::clicked, this, [this] { OnChange(); });
    QObject::connect(active, &QCheckBox::clicked, this, [this] { OnChange(); });

    CPropertyPage::OnInitDialog();
    EnableScaleButtons();
    // Made in the filling direction, where the call limits what can be typed instead of checking
    // it. Five characters hold values such as 12.75 or 0.125.
    CDataExchange dx(this, FALSE);
    for (UINT nID : {IDC_GRID_SPACING, IDC_WALL, IDC_FLOOR, IDC_CEILING, IDC_TENSION})
        DDV_MaxChars(&dx, static_cast<int>(nID), 5);
    return TRUE;
}

// Sets the scale buttons again each time the page comes to the front, from the Active grid value
// as last read.
BOOL CPlanOptionsPage::OnSetActive()
{
    CPropertyPage::OnSetActive();
    EnableScaleButtons();
    return TRUE;
}

// Goes by m_bGridActive and not by the check box itself, so the page must have been read first, as
// OnChange does. A button that does not exist yet is passed over.
void CPlanOptionsPage::EnableScaleButtons()
{
    for (int i = 0; i < kSnapCount; ++i)
        if (QWidget* radio = GetDlgItem(static_cast<UINT>(IDC_SNAP_FIRST + i)))
            radio->setEnabled(m_bGridActive != 0);
}

// Runs in both directions: it fills the controls from the members, or reads them back and checks
// the ranges. Each range check directly follows the exchange of its own value, so that a failure
// is reported against the right control.
void CPlanOptionsPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_GRID_SPACING, m_dSpacing);
    DDV_MinMaxDouble(pDX, m_dSpacing, 0.1, 100);
    DDX_Check(pDX, IDC_GRID_VISIBLE, m_bGridVisible);
    DDX_Check(pDX, IDC_GRID_ACTIVE, m_bGridActive);
    // The index is -1 when no button of the group is checked; OnApply leaves the stored scale
    // alone in that case.
    DDX_Radio(pDX, IDC_SNAP_FIRST, kSnapCount, m_nSnapIndex);
    DDX_Text(pDX, IDC_WALL, m_dWall);
    DDV_MinMaxDouble(pDX, m_dWall, 0.01, 100);
    DDX_Text(pDX, IDC_FLOOR, m_dFloor);
    DDV_MinMaxDouble(pDX, m_dFloor, 0.01, 100);
    DDX_Text(pDX, IDC_CEILING, m_dCeiling);
    DDV_MinMaxDouble(pDX, m_dCeiling, 0.01, 100);
    DDX_Text(pDX, IDC_GRANULARITY, m_nGranularity);
    DDV_MinMaxInt(pDX, m_nGranularity, 1, 16);
    DDX_Text(pDX, IDC_TENSION, m_dTension);
    DDV_MinMaxDouble(pDX, m_dTension, 0, 100);
}

// Compares all nine values before and after a read, so an edit that changes no value does not mark
// the page: typing 2.0 over 2 gives the same number. The members change here while the user works,
// but the program's settings change only in OnApply.
void CPlanOptionsPage::OnChange()
{
    // The page is read quietly: a half-typed value is told about when the page is left.
    const auto before = std::make_tuple(m_bGridActive, m_bGridVisible, m_nSnapIndex, m_dSpacing, m_dWall, m_dFloor,
                                        m_dCeiling, m_dTension, m_nGranularity);
    CDataExchange dx(this, TRUE);
    dx.m_bQuiet = TRUE;
    DoDataExchange(&dx);
    const auto after = std::make_tuple(m_bGridActive, m_bGridVisible, m_nSnapIndex, m_dSpacing, m_dWall, m_dFloor,
                                       m_dCeiling, m_dTension, m_nGranularity);
    // The buttons need setting only after a difference, as the Active grid value can have changed
    // only then.
    if (before != after) {
        SetModified();
        EnableScaleButtons();
    }
}

// Copies the members to the plan's settings and the spline's static values. Only the grid's
// visibility and spacing ask for a repaint; the active flag, the scale and the thicknesses do not.
// Each comparison must come before its assignment, or old and new would always look equal.
BOOL CPlanOptionsPage::OnApply()
{
    PlanSettings& s = g_PlanSettings;
    bool repaint = false;
    s.bGridActive = m_bGridActive ? TRUE : FALSE;
    // Compared as truth values, so two different nonzero BOOLs do not count as a change.
    if ((s.bGridVisible != 0) != (m_bGridVisible != 0))
        repaint = true;
    s.bGridVisible = m_bGridVisible ? TRUE : FALSE;
    // Reverses the constructor's conversion: a stored 10 becomes index 5 and returns as 10, and a
    // stored 3 becomes index 2 and returns as 3. A negative index means no button is checked, and
    // the old scale stays.
    if (m_nSnapIndex >= 0)
        s.nGridSnap = m_nSnapIndex == 5 ? 10 : m_nSnapIndex + 1;
    if (s.dGridSize != m_dSpacing)
        repaint = true;
    s.dGridSize = m_dSpacing;
    s.dWallThickness = m_dWall;
    s.dFloorThickness = m_dFloor;
    s.dCeilingThickness = m_dCeiling;
    // Has to be worked out before the next two lines overwrite the values it compares with.
    const bool resmooth = CPlanObjPolygon::s_dTension != m_dTension || CPlanObjPolygon::s_nSubdivisions != m_nGranularity;
    CPlanObjPolygon::s_dTension = m_dTension;
    CPlanObjPolygon::s_nSubdivisions = m_nGranularity;
    // A repaint hook replaces the real repaint altogether. With neither a hook nor a main frame,
    // the settings are stored and nothing is redrawn.
    if (repaint) {
        if (OptionsHooks().repaintPlan)
            OptionsHooks().repaintPlan();
        else if (CMainFrame* frame = GetOptionsFrame())
            frame->m_wndPlan.InvalidatePlan();
    }
    // The polygon being drawn follows the new spline values at once.
    if (resmooth && CPlanObjPolygon::s_pCurrent != nullptr) {
        // Comes after the static values are written, so that the new tension and subdivision count
        // are in place. The smoothing needs no main frame; only the redraw does, for its plan
        // window.
        ResmoothCurrentPolygon();
        if (CMainFrame* frame = GetOptionsFrame())
            CPlanObjPolygon::s_pCurrent->Redraw(&frame->m_wndPlan, TRUE);
    }
    return CPropertyPage::OnApply();
}

// ---- Camera --------------------------------------------------------------------------------

CCameraPage::CCameraPage()
    : CPropertyPage(IDD_OPTIONS_CAMERA, QStringLiteral("Camera")),
      m_dXppm(CWorldView::s_dPictureXppm),
      m_dYppm(CWorldView::s_dPictureYppm),
      m_bCollider(CWorldView::s_nCollider.load() != 0)
{
}

// The engine list is filled after the base call because it takes no part in the exchange:
// DoDataExchange moves only the two resolutions and the collider, and the chosen engine is read
// from the list through SelectedKit.
BOOL CCameraPage::OnInitDialog()
{
    m_pEngines = WithId(new QListWidget(this), IDC_ENGINES);
    auto* engineLabel = new QLabel(QStringLiteral("Rendering &engine:"), this);
    engineLabel->setBuddy(m_pEngines);
    auto* resolution = new QGroupBox(QStringLiteral("Default pictures &resolution"), this);
    auto* resolutionLayout = new QGridLayout(resolution);
    AddEdit(resolutionLayout, 0, QStringLiteral("Horizontal:"), IDC_XPPM, resolution, QStringLiteral("pixels/m"));
    AddEdit(resolutionLayout, 1, QStringLiteral("Vertical:"), IDC_YPPM, resolution, QStringLiteral("pixels/m"));
    auto* background = new QPushButton(QStringLiteral("&Background Color..."), this);
    // In a dialog Qt makes push buttons automatic defaults, so without this Enter could press the
    // button and open the colour dialog.
    background->setAutoDefault(false);
    BindButton(background, IDC_BACKGROUND);
    auto* collider = WithId(new QCheckBox(QStringLiteral("&Collider"), this), IDC_COLLIDER);

    auto* left = new QVBoxLayout;
    left->addWidget(engineLabel);
    left->addWidget(m_pEngines, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(resolution);
    right->addWidget(background);
    right->addWidget(collider);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    CPropertyPage::OnInitDialog();
    // One entry per kit in registry order, the registry index as its data; the list sorts.
    m_pEngines->clear();
    // Sorting makes row and registry index differ. If kit 0 is named Zeta and kit 1 Alpha, row 0
    // shows Alpha and carries 1, so code must go by the item's data and never by its row.
    m_pEngines->setSortingEnabled(true);
    CRenderKitList& kits = GetRenderKitList();
    for (int i = 0; i < kits.GetKitCount(); ++i) {
        CRenderKit* kit = kits.GetKit(i);
        // An empty registry slot gets no row, and the kits after it keep their true index because
        // i is stored rather than a running row count.
        if (kit == nullptr)
            continue;
        // Zeroed first, so the text is empty and terminated even if nothing is written into it.
        char name[101] = {};
        kit->GetInfo(2, name, sizeof name);
        // Giving the list as parent inserts the item at once and hands it to the list, which
        // deletes it.
        auto* item = new QListWidgetItem(QString::fromLocal8Bit(name), m_pEngines);
        item->setData(Qt::UserRole, i);
    }
    // Looks for the row that carries the current kit's index. If no row does, none is chosen here.
    const int current = kits.FindKit(kits.GetCurrentKit());
    for (int row = 0; row < m_pEngines->count(); ++row)
        if (m_pEngines->item(row)->data(Qt::UserRole).toInt() == current)
            m_pEngines->setCurrentRow(row);
    return TRUE;
}

// Answers the kit of the current row, or null when the list has not been made or has no current
// row. Both the check on saving and OnApply rely on it, so they mean the same kit.
CRenderKit* CCameraPage::SelectedKit() const
{
    const QListWidgetItem* item = m_pEngines != nullptr ? m_pEngines->currentItem() : nullptr;
    return item != nullptr ? GetRenderKitList().GetKit(item->data(Qt::UserRole).toInt()) : nullptr;
}

// The resolutions are limited to 0.01 to 1000 pixels per metre. On saving, the engine is checked
// too, although it is not an exchanged value.
void CCameraPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_XPPM, m_dXppm);
    DDV_MinMaxDouble(pDX, m_dXppm, 0.01, 1000);
    DDX_Text(pDX, IDC_YPPM, m_dYppm);
    DDV_MinMaxDouble(pDX, m_dYppm, 0.01, 1000);
    DDX_Check(pDX, IDC_COLLIDER, m_bCollider);
    // The engine is looked at only once the numbers have passed, so a wrong number does not bring
    // a second message. No selected kit, or one that answers 0 to the query, fails the exchange
    // and names the engine list as the control at fault.
    if (pDX->m_bSaveAndValidate && !pDX->HasFailed()) {
        CRenderKit* kit = SelectedKit();
        // Only a place for the query to write to; its content is not read, just the call's result
        // counts.
        char none[2] = {};
        if (kit == nullptr || kit->GetInfo(5, none, sizeof none) == 0) {
            AfxMessageBox(IDS_NO_RENDER_HARDWARE, MB_OK);
            pDX->Fail(IDC_ENGINES);
        }
    }
}

void CCameraPage::OnCommand(UINT nID)
{
    if (nID == IDC_BACKGROUND)
        OnBackgroundColor();
    else
        CPropertyPage::OnCommand(nID);
}

// Starts from the 3D view's colour, or from the static one when there is no main frame or view,
// and writes the choice back to the same place. Cancelling, or choosing the same colour, changes
// nothing.
void CCameraPage::OnBackgroundColor()
{
    CMainFrame* frame = GetOptionsFrame();
    CWorldView* view = frame != nullptr ? frame->m_wndWorldViewBar.GetWorldView() : nullptr;
    const COLORREF current = view != nullptr ? view->GetBackgroundColor() : CWorldView::s_crBackground;
    CColorDialog dialog(current, CC_FULLOPEN, this);
    if (dialog.DoModal() != IDOK || dialog.GetColor() == current)
        return;
    // At once, and not undone by Cancel: the view stores it itself.
    if (view != nullptr)
        view->SetBackgroundColor(dialog.GetColor());
    else
        CWorldView::s_crBackground = dialog.GetColor();
}

// Stores the resolutions and the collider unconditionally, then switches the engine only if
// another one was chosen. Previews and views are refreshed only after a switch that succeeded.
BOOL CCameraPage::OnApply()
{
    CWorldView::s_dPictureXppm = m_dXppm;
    CWorldView::s_dPictureYppm = m_dYppm;
    CWorldView::s_nCollider.store(m_bCollider ? 1 : 0);
    CRenderKitList& kits = GetRenderKitList();
    CRenderKit* kit = SelectedKit();
    // The order matters: null and the current kit are ruled out before SelectRenderKit is called,
    // so pressing OK with the engine unchanged costs no switch.
    if (kit != nullptr && kit != kits.GetCurrentKit() && kits.SelectRenderKit(kit)) {
        // Reads the current kit back from the registry after the switch instead of reusing the
        // selection.
        kits.SetRecommendedKit(kits.GetCurrentKit());
        if (CMainFrame* frame = GetOptionsFrame()) {
            // The hook is called once for each gallery bar found among the frame's control bars;
            // without a hook the frame refreshes the galleries in one call.
            if (OptionsHooks().refreshPreviews) {
                for (CControlBar* bar : frame->GetControlBars())
                    if (auto* gallery = dynamic_cast<CGalleryBar*>(bar))
                        OptionsHooks().refreshPreviews(*gallery);
            } else {
                frame->RefreshGalleryPreviews();
            }
            if (auto* doc = dynamic_cast<CKvaDoc*>(frame->GetDocument()))
                doc->UpdateAllViewsEx(nullptr, kHintRenderEngine, nullptr);
        }
    }
    return TRUE;
}

// ---- Galleries -----------------------------------------------------------------------------

CGalleriesPage::CGalleriesPage() : CPropertyPage(IDD_OPTIONS_GALLERIES, QStringLiteral("Galleries"))
{
    for (int k = 0; k < kGalleryKindCount; ++k)
        m_copies[k] = g_GallerySettings[k];
}

// Builds the controls, settles which kind is shown and only then calls the base. m_pCurrent is
// null until the first filling exchange sets it.
BOOL CGalleriesPage::OnInitDialog()
{
    auto* kind = WithId(new QComboBox(this), IDC_KIND);
    // A name's position is its kind number and indexes m_copies directly, so this order must match
    // the gallery kinds. The items are added before the signal is connected: the first one moves
    // the index from -1 to 0, which would otherwise run OnKindChanged while m_pCurrent is still
    // null.
    kind->addItems({QStringLiteral("Scenes"), QStringLiteral("Textures"), QStringLiteral("Pictures"),
                    QStringLiteral("Movies"), QStringLiteral("Shapes"), QStringLiteral("Objects")});
    auto* kindLabel = new QLabel(QStringLiteral("&Category:"), this);
    kindLabel->setBuddy(kind);
    auto* path = WithId(new QLineEdit(this), IDC_PATH);
    auto* pathLabel = new QLabel(QStringLiteral("&Path to resources:"), this);
    pathLabel->setBuddy(path);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    auto* reset = new QPushButton(QStringLiteral("&Reset"), this);
    for (QPushButton* button : {browse, reset})
        button->setAutoDefault(false);
    BindButton(browse, IDC_BROWSE);
    BindButton(reset, IDC_GALLERY_RESET);
    auto* subfolders = WithId(new QCheckBox(QStringLiteral("Include s&ubfolders"), this), IDC_SUBFOLDERS);

    auto* size = new QGroupBox(QStringLiteral("Preview size"), this);
    auto* sizeLayout = new QGridLayout(size);
    auto* width = AddEdit(sizeLayout, 0, QStringLiteral("&Width:"), IDC_WIDTH, size);
    auto* height = AddEdit(sizeLayout, 1, QStringLiteral("&Height:"), IDC_HEIGHT, size);
    auto* widthSpin = WithId(new CSpinButtonCtrl(width, size), IDC_WIDTH_SPIN);
    auto* heightSpin = WithId(new CSpinButtonCtrl(height, size), IDC_HEIGHT_SPIN);
    widthSpin->SetRange(kMinPreviewSize, kMaxPreviewSize);
    heightSpin->SetRange(kMinPreviewSize, kMaxPreviewSize);
    sizeLayout->addWidget(widthSpin, 0, 2);
    sizeLayout->addWidget(heightSpin, 1, 2);

    auto* sort = new QGroupBox(QStringLiteral("&Sort by:"), this);
    auto* sortLayout = new QVBoxLayout(sort);
    // The buttons' order gives the stored SortBy value: 0 for name, 1 for date, 2 for descending
    // date.
    sortLayout->addWidget(WithId(new QRadioButton(QStringLiteral("Name"), sort), IDC_SORT_FIRST));
    sortLayout->addWidget(WithId(new QRadioButton(QStringLiteral("Date"), sort), IDC_SORT_FIRST + 1));
    sortLayout->addWidget(WithId(new QRadioButton(QStringLiteral("Desc. date"), sort), IDC_SORT_FIRST + 2));

    auto* switches = new QVBoxLayout;
    switches->addWidget(WithId(new QCheckBox(QStringLiteral("Show &ToolTips"), this), IDC_TOOLTIPS));
    switches->addWidget(WithId(new QCheckBox(QStringLiteral("Show tit&les"), this), IDC_TITLES));
    switches->addWidget(WithId(new QCheckBox(QStringLiteral("Enable &animation"), this), IDC_ANIMATION));
    switches->addWidget(WithId(new QCheckBox(QStringLiteral("Allow fast l&oad"), this), IDC_FAST_LOAD));
    switches->addStretch();

    auto* top = new QGridLayout;
    top->addWidget(kindLabel, 0, 0);
    top->addWidget(kind, 0, 1);
    top->addWidget(reset, 0, 2);
    top->addWidget(pathLabel, 1, 0);
    top->addWidget(path, 1, 1);
    top->addWidget(browse, 1, 2);
    top->addWidget(subfolders, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(size);
    bottom->addWidget(sort);
    bottom->addLayout(switches);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    QObject::connect(kind, &QComboBox::currentIndexChanged, this, [this] { OnKindChanged(); });
    // The textEdited signal reports typing but not setText, so showing another kind's width does
    // not overwrite its height.
    QObject::connect(width, &QLineEdit::textEdited, this, [this](const QString& text) { OnWidthEdited(text); });

    // A kind set by the caller locks the list; -1 leaves it free and starts with the scenes. This
    // must be settled before the base call, since DoDataExchange uses m_nKind as an array index.
    if (m_nKind >= 0)
        kind->setEnabled(false);
    else
        m_nKind = kGalleryScenes;
    return CPropertyPage::OnInitDialog();
}

// Filling shows the record of m_nKind and points m_pCurrent at it. Saving writes to the record
// m_pCurrent still points at, whatever the kind list now says, and reads the new kind last. A
// filling exchange must therefore come before the first save.
void CGalleriesPage::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        DDX_CBIndex(pDX, IDC_KIND, m_nKind);
        m_pCurrent = &m_copies[m_nKind];
        if (QWidget* animation = GetDlgItem(IDC_ANIMATION))
            animation->setEnabled(m_pCurrent->AnimationApplies != 0);
    }
    CGallerySettings& rec = *m_pCurrent;
    DDX_Text(pDX, IDC_PATH, rec.Path);
    DDX_Check(pDX, IDC_SUBFOLDERS, rec.HasSubfolders);
    // Size and sorting pass through local values, so a size out of range never reaches the copy.
    // The path and the switches are exchanged with the copy directly.
    int width = rec.PreviewWidth;
    int height = rec.PreviewHeight;
    DDX_Text(pDX, IDC_WIDTH, width);
    DDV_MinMaxInt(pDX, width, kMinPreviewSize, kMaxPreviewSize);
    DDX_Text(pDX, IDC_HEIGHT, height);
    DDV_MinMaxInt(pDX, height, kMinPreviewSize, kMaxPreviewSize);
    int sort = rec.SortBy;
    DDX_Radio(pDX, IDC_SORT_FIRST, 3, sort);
    DDX_Check(pDX, IDC_TOOLTIPS, rec.EnableTooltips);
    DDX_Check(pDX, IDC_TITLES, rec.ShowTitles);
    DDX_Check(pDX, IDC_ANIMATION, rec.EnableAnimation);
    DDX_Check(pDX, IDC_FAST_LOAD, rec.EnableFastLoad);
    if (pDX->m_bSaveAndValidate) {
        if (pDX->HasFailed())
            return;
        rec.PreviewWidth = width;
        rec.PreviewHeight = height;
        // With no sort button checked the value is negative, and the copy keeps its order.
        if (sort >= 0)
            rec.SortBy = sort;
        // Read only after the values have passed and been stored under the old kind; a failed save
        // returns before this.
        DDX_CBIndex(pDX, IDC_KIND, m_nKind);
    } else if (auto* heightEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_HEIGHT))) {
        // Marks the height as untouched after each fill, which lets it follow the width again.
        heightEdit->setModified(false);
    }
}

// Saves the old kind's values, then shows the new kind's. Going from Scenes to Pictures, the save
// fills m_copies[0] and then sets m_nKind to 2, and the fill shows m_copies[2]. The edits to
// Scenes stay in their copy until OK.
void CGalleriesPage::OnKindChanged()
{
    const int shown = m_nKind;
    if (!UpdateData(TRUE)) {
        // The values shown do not validate: the page goes on showing their kind.
        if (auto* kind = qobject_cast<QComboBox*>(GetDlgItem(IDC_KIND))) {
            // Without the blocker, putting the list back would signal another change and enter
            // this method again.
            const QSignalBlocker blocker(kind);
            kind->setCurrentIndex(shown);
        }
        m_nKind = shown;
        return;
    }
    UpdateData(FALSE);
}

// Copies the width to the height while the user types, until the height itself is edited. Typing
// 96 puts 9 and then 96 there; setText leaves the height unmodified, so it keeps following.
void CGalleriesPage::OnWidthEdited(const QString& text)
{
    auto* height = qobject_cast<QLineEdit*>(GetDlgItem(IDC_HEIGHT));
    if (height != nullptr && !height->isModified())
        height->setText(text);
}

// Puts the chosen folder into the current copy and into its edit only. A full refill would discard
// whatever else has been typed on the page but not yet read.
void CGalleriesPage::OnBrowse()
{
    if (m_pCurrent == nullptr)
        return;
    CFolderDialog dialog(m_pCurrent->Path, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_pCurrent->Path = dialog.m_strFolder;
    if (auto* path = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PATH)))
        path->setText(m_pCurrent->Path);
}

// Works on the whole array of copies, not just the kind shown, and refills the page without
// reading it, so typed values are dropped. The program's own records stay as they are until
// OnApply.
void CGalleriesPage::OnResetButton()
{
    SetDefaultGallerySettings(m_copies);
    UpdateData(FALSE);
}

void CGalleriesPage::OnReset()
{
    SetDefaultGallerySettings(m_copies);
    // The page may not have been opened yet, and then there are no controls to refill.
    if (IsCreated())
        UpdateData(FALSE);
}

void CGalleriesPage::OnCommand(UINT nID)
{
    if (nID == IDC_BROWSE)
        OnBrowse();
    else if (nID == IDC_GALLERY_RESET)
        OnResetButton();
    else
        CPropertyPage::OnCommand(nID);
}

// Goes through every kind, since edits to several may have gathered in the copies. A kind equal to
// its stored record is skipped, so its bar is not asked to apply anything.
BOOL CGalleriesPage::OnApply()
{
    for (int k = 0; k < kGalleryKindCount; ++k) {
        if (g_GallerySettings[k] == m_copies[k])
            continue;
        g_GallerySettings[k] = m_copies[k];
        // The record is stored before the bar is called, so the bar finds the new values. A kind
        // without a bar just keeps them.
        if (CGalleryBar* bar = g_GallerySettings[k].Bar) {
            if (OptionsHooks().applySettings)
                OptionsHooks().applySettings(*bar);
            else
                bar->ApplySettings();
        }
    }
    return TRUE;
}

// ---- Texture Mapper ------------------------------------------------------------------------

CTxmOptionsPage::CTxmOptionsPage() : CPropertyPage(IDD_OPTIONS_TEXTURE_MAPPER, QStringLiteral("Texture Mapper")) {}

// Loads the four tilings before the base call so that the first exchange shows them; until then
// the members hold their initial 5.
BOOL CTxmOptionsPage::OnInitDialog()
{
    auto* scene = new QGroupBox(QStringLiteral("Default s&cene texture tiling"), this);
    auto* sceneLayout = new QGridLayout(scene);
    AddEdit(sceneLayout, 0, QStringLiteral("Horizontal:"), IDC_TILE_S, scene, QStringLiteral("m/texel"));
    AddEdit(sceneLayout, 1, QStringLiteral("Vertical:"), IDC_TILE_T, scene, QStringLiteral("m/texel"));
    auto* shape = new QGroupBox(QStringLiteral("Default s&hape texture tiling"), this);
    auto* shapeLayout = new QGridLayout(shape);
    AddEdit(shapeLayout, 0, QStringLiteral("Horizontal:"), IDC_TOOL_TILE_S, shape, QStringLiteral("m/texel"));
    AddEdit(shapeLayout, 1, QStringLiteral("Vertical:"), IDC_TOOL_TILE_T, shape, QStringLiteral("m/texel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scene);
    layout->addWidget(shape);
    layout->addStretch();

    m_dTileS = g_TilingSettings.dTileSmpt;
    m_dTileT = g_TilingSettings.dTileTmpt;
    m_dToolTileS = g_TilingSettings.dToolTileSmpt;
    m_dToolTileT = g_TilingSettings.dToolTileTmpt;
    return CPropertyPage::OnInitDialog();
}

// All four values share one pair of limits. As on the Plan page, each check follows the exchange
// it belongs to.
void CTxmOptionsPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_TILE_S, m_dTileS);
    DDV_MinMaxDouble(pDX, m_dTileS, kMinTiling, kMaxTiling);
    DDX_Text(pDX, IDC_TILE_T, m_dTileT);
    DDV_MinMaxDouble(pDX, m_dTileT, kMinTiling, kMaxTiling);
    DDX_Text(pDX, IDC_TOOL_TILE_S, m_dToolTileS);
    DDV_MinMaxDouble(pDX, m_dToolTileS, kMinTiling, kMaxTiling);
    DDX_Text(pDX, IDC_TOOL_TILE_T, m_dToolTileT);
    DDV_MinMaxDouble(pDX, m_dToolTileT, kMinTiling, kMaxTiling);
}

// Hands over all four values in one call. They are matched by position: scene horizontal, scene
// vertical, shape horizontal, shape vertical.
BOOL CTxmOptionsPage::OnApply()
{
    SetTilingSettings({m_dTileS, m_dTileT, m_dToolTileS, m_dToolTileT});
    return CPropertyPage::OnApply();
}

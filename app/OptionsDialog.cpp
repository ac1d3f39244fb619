// The Options sheet and its General and Save pages.
#include "app/OptionsDialog.h"

#include "app/KvaApp.h"
#include "app/MainFrame.h"
#include "doc/DocumentHooks.h"
#include "doc/KvaDoc.h"
#include "doc/ReadSceneLocked.h"
#include "doc/UserInfo.h"
#include "model/CameraNode.h"
#include "model/GroupNode.h"
#include "model/UndoManager.h"
#include "platform/ColorDialog.h"
#include "platform/DataExchange.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/SpinButton.h"
#include "platform/StringTable.h"
#include "platform/SysColor.h"
#include "platform/WaitCursor.h"
#include "platform/WndId.h"
#include "renderhost/RenderContext.h"
#include "res/resource.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The 3D view's background colour as it is now.
COLORREF CurrentBackground()
{
    // A view that exists answers for itself; the static colour serves when there is no frame or no
    // view.
    if (CMainFrame* frame = GetOptionsFrame())
        if (CWorldView* view = frame->m_wndWorldViewBar.GetWorldView())
            return view->GetBackgroundColor();
    return CWorldView::s_crBackground;
}

// The application's undo log: the document knows it also in object edit mode.
CUndoManager* ApplicationUndoLog()
{
    if (CMainFrame* frame = GetOptionsFrame())
        if (auto* doc = dynamic_cast<CKvaDoc*>(frame->GetDocument()))
            return doc->GetApplicationUndoLog();
    // Reached when there is no frame or its document is not a CKvaDoc. Callers still test the
    // result for null.
    return GetCurrentUndoManager();
}

} // namespace

COptionsHooks& OptionsHooks()
{
    // Created at the first call, so it can be used during the start-up of other static objects.
    static COptionsHooks hooks;
    return hooks;
}

// Installs the given hooks and returns the previous ones, so that a caller can put them back
// later.
COptionsHooks SetOptionsHooks(COptionsHooks hooks)
{
    std::swap(OptionsHooks(), hooks);
    return hooks;
}

// Null if there is no main window or it is of another type; callers must test for it.
CMainFrame* GetOptionsFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// ---- the ground preview ------------------------------------------------------------------

CGroundPreview::CGroundPreview(QWidget* pParent) : QWidget(pParent), m_pRetry(new QTimer(this))
{
    setMinimumSize(120, 90);
    // Qt does not erase the background before painting, so paintEvent has to cover the whole
    // widget itself; both of its branches fill rect() first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pRetry->setInterval(kRetryInterval);
    // Each retry is started by hand after the last one has failed, so a slow render does not pile
    // up timer calls.
    m_pRetry->setSingleShot(true);
    QObject::connect(m_pRetry, &QTimer::timeout, this, [this] {
        // The try made by Render() is not counted: a limit of 3 would allow 4 renders in all. When
        // the tries run out, the picture is shown as far as it got.
        if (RenderOnce() || ++m_nTries >= kMaxRetries)
            Finish();
        else
            m_pRetry->start();
    });
}

CGroundPreview::~CGroundPreview() = default;

namespace {
// Holds the call that stands in for RenderScene; while it is empty, the real context draws.
CGroundPreview::RenderCall& PreviewRenderCall()
{
    static CGroundPreview::RenderCall call;
    return call;
}
} // namespace

// Returns the previous call for restoring. Passing an empty one brings the real rendering back.
CGroundPreview::RenderCall CGroundPreview::SetRenderCall(RenderCall call)
{
    std::swap(PreviewRenderCall(), call);
    return call;
}

// repaint() paints at once. update() would wait for the event loop, which does not run while the
// caller reads a scene file.
void CGroundPreview::SetNotReady()
{
    m_bReady = false;
    repaint();
}

// Must come before the scene is deleted: a pending retry would otherwise draw from a dangling
// pointer.
void CGroundPreview::Stop()
{
    m_pRetry->stop();
    m_pScene = nullptr;
}

// Draws a new scene, retrying by timer if the first attempt fails. The scene is only borrowed, so
// the caller keeps it alive until Stop() or the next Render(); null draws an empty scene.
void CGroundPreview::Render(CGroupNode* pScene)
{
    m_pRetry->stop();
    m_pScene = pScene;
    m_nTries = 0;
    const QSize size = this->size().expandedTo(QSize(1, 1));
    // Picture and context are made at the first call and kept, so the size of that moment stays in
    // use. The size is raised to at least 1 by 1 because an empty QImage cannot be painted on.
    if (m_picture.isNull())
        m_picture = QImage(size, QImage::Format_RGB32);
    if (!m_pContext)
        m_pContext.reset(CreateRenderContext(m_picture.width(), m_picture.height(), 0.75f, CurrentBackground()));
    // Without a kit nothing can be drawn: the background colour is what the view would show.
    const COLORREF bg = CurrentBackground();
    // Filled for every scene, or the previous one would remain wherever the new one draws nothing.
    m_picture.fill(QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
    if (RenderOnce())
        Finish();
    else
        m_pRetry->start();
}

bool CGroundPreview::RenderOnce()
{
    // TRUE here means there is nothing to wait for: more tries would not bring a context, and the
    // plain background is shown.
    if (!m_pContext)
        return true;
    CGroupNode* scene = m_pScene;
    if (scene == nullptr) {
        // The empty group is created when first needed and kept for later calls.
        if (!m_pEmpty)
            m_pEmpty = std::make_unique<CGroupNode>();
        scene = m_pEmpty.get();
    }
    // The camera: the first free camera among the direct children, else the last camera met,
    // else 2.0 above the origin.
    CFrame camera = kIdentityFrame;
    camera.O.y += 2.0;
    // The search goes on past cameras that are not free, each replacing the one before. Children
    // fixed A, free B, free C give B; fixed A and fixed D give D.
    if (m_pScene != nullptr)
        for (CSceneNode* child : m_pScene->GetChildren()) {
            if (child->GetType() != kNodeCamera)
                continue;
            // The type test above is what makes this static_cast valid.
            const auto* cameraNode = static_cast<const CCameraNode*>(child);
            camera = cameraNode->GetFrame();
            if (cameraNode->IsFree())
                break;
        }
    // Counts attempts, failed ones included, but not calls that end early for want of a context.
    ++m_nRenders;
    QPainter painter(&m_picture);
    // The replacement's result has the same meaning as RenderScene's: false asks for another try.
    if (const RenderCall& call = PreviewRenderCall())
        return call(*m_pContext, painter, *scene, camera);
    return m_pContext->RenderScene(&painter, *scene, camera, 0);
}

// Ends the waiting state in both outcomes, success and exhausted retries; from here on paintEvent
// shows the picture.
void CGroundPreview::Finish()
{
    m_pRetry->stop();
    m_bReady = true;
    update();
}

void CGroundPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull() || !m_bReady) {
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        painter.fillRect(rect(), QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, LoadString(IDS_WORKING));
        return;
    }
    // The picture keeps its first size, so the area around it is filled in case the widget is
    // larger.
    painter.fillRect(rect(), palette().window());
    painter.drawImage(0, 0, m_picture);
}

// ---- General -------------------------------------------------------------------------------

namespace {

// The controls are found by these ids in GetDlgItem and the data exchange, so an id must be unique
// within its page.
enum : UINT {
    IDC_GROUND_LIST = 1061,
    IDC_GROUND_PREVIEW = 1065,
    IDC_UNDO_SIZE = 1062,
    IDC_UNDO_SPIN = 1064,
    IDC_PLAY_MIDI = 1066,
    IDC_REPEAT_MIDI = 1067,
    IDC_ZIP_NEW_SCENES = 1133,
    IDC_ZIP_OBJECTS = 1134,
    IDC_ZIP_PUBLISHES = 1135,
    IDC_USER_NAME = 1139,
    IDC_USER_COMPANY = 1140,
    IDC_HTML_TEMPLATE = 1136,
    IDC_HTML_INSERT = 1137,
    IDC_HTML_RESET = 1138,
};

// Hands the control back with its own type, so that it can be created, numbered and stored in one
// expression.
template <class T>
T* WithId(T* control, UINT nID)
{
    SetDlgCtrlID(control, nID);
    return control;
}

// The buddy receives the focus when the label's mnemonic, the letter after '&', is pressed.
QLabel* Buddy(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The page starts from the values in force. Without an undo log the default limit is shown, and
// OnApply then has no log to set it in.
CGeneralPage::CGeneralPage() : CPropertyPage(IDD_OPTIONS_GENERAL, QStringLiteral("General"))
{
    CUndoManager* log = ApplicationUndoLog();
    m_nUndoSize = log != nullptr ? log->GetLimit() : CUndoList::kDefaultLimit;
    m_bPlayMidi = CKvaDoc::s_nPlayMidi != 0;
    m_bRepeatMidi = CKvaDoc::s_nRepeatMidi != 0;
}

CGeneralPage::~CGeneralPage()
{
    // An unapplied preview is dropped.
    if (m_pPreview != nullptr)
        m_pPreview->Stop();
    // Deleted only after the preview has been stopped, since it still points to this scene.
    if (OwnsPreviewScene())
        delete m_pPreviewScene;
}

// Ownership is not stored but worked out: a preview scene belongs to the page unless it is the
// document's current ground scene. Handing it to the document therefore ends the page's ownership
// without a flag to keep in step.
bool CGeneralPage::OwnsPreviewScene() const
{
    return m_pPreviewScene != nullptr && (m_pDoc == nullptr || m_pPreviewScene != m_pDoc->GetGroundScene());
}

BOOL CGeneralPage::OnInitDialog()
{
    auto* ground = new QGroupBox(QStringLiteral("&Initial ground"), this);
    m_pList = WithId(new QListWidget(ground), IDC_GROUND_LIST);
    m_pPreview = WithId(new CGroundPreview(ground), IDC_GROUND_PREVIEW);
    m_pPreview->setFixedSize(160, 120);
    auto* groundLayout = new QGridLayout(ground);
    groundLayout->addWidget(m_pList, 0, 0, 2, 1);
    groundLayout->addWidget(new QLabel(QStringLiteral("Preview:"), ground), 0, 1);
    groundLayout->addWidget(m_pPreview, 1, 1);
    ground->setTitle(QStringLiteral("&Initial ground"));

    auto* undoEdit = WithId(new QLineEdit(this), IDC_UNDO_SIZE);
    auto* spin = WithId(new CSpinButtonCtrl(undoEdit, this), IDC_UNDO_SPIN);
    spin->SetRange(0, 200);
    auto* play = WithId(new QCheckBox(QStringLiteral("&Play background MIDI"), this), IDC_PLAY_MIDI);
    auto* repeat = WithId(new QCheckBox(QStringLiteral("Auto &Repeat"), this), IDC_REPEAT_MIDI);
    // clicked comes only from the user, not from setChecked(), so DoDataExchange calls the handler
    // itself after loading.
    QObject::connect(play, &QCheckBox::clicked, this, [this] { OnPlayMidiClicked(); });
    QObject::connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelchangeGround(); });

    auto* undoRow = new QHBoxLayout;
    undoRow->addWidget(Buddy(QStringLiteral("&Undo buffer size:"), undoEdit, this));
    undoRow->addWidget(undoEdit);
    undoRow->addWidget(spin);
    undoRow->addWidget(new QLabel(QStringLiteral("operations"), this));
    undoRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ground);
    layout->addLayout(undoRow);
    layout->addWidget(play);
    layout->addWidget(repeat);
    layout->addStretch();
    layout->activate();

    if (auto* frame = GetOptionsFrame())
        m_pDoc = dynamic_cast<CKvaDoc*>(frame->GetDocument());
    {
        // Filling the list sets its current row, which would run OnSelchangeGround before
        // m_nDocGround has its value.
        const QSignalBlocker blocker(m_pList);
        m_nDocGround = FillGroundList(m_pList);
    }
    // Called once by hand in place of the blocked signal. It needs both m_pDoc and m_nDocGround.
    OnSelchangeGround();
    // The base class comes last because its initial data exchange needs the controls to exist.
    return CPropertyPage::OnInitDialog();
}

// Lists the ground files and returns the row of the one in use, or 0, the row of "None", if no
// ground is set or its file is gone.
int CGeneralPage::FillGroundList(QListWidget* pList)
{
    pList->clear();
    struct Entry {
        QString text;
        QString fileName;
    };
    std::vector<Entry> entries;
    const QDir folder(CKvaDoc::GetGroundFolder());
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        // Files starting with a dot are passed over; the extension may be in either case.
        if (!info.isFile() || name.startsWith(QLatin1Char('.')) || !name.endsWith(QStringLiteral(".wgr"), Qt::CaseInsensitive))
            continue;
        // Only the last extension is cut: "a.b.wgr" is shown as "a.b", while the full name is kept
        // for opening the file.
        entries.push_back({name.left(name.lastIndexOf(QLatin1Char('.'))), name});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.text.compare(b.text, Qt::CaseInsensitive);
        // Names that differ only in case still need a fixed order: "Grass" comes before "grass",
        // as 'G' has the lower code.
        return c != 0 ? c < 0 : a.text < b.text;
    });
    // Takes row 0, so a row above 0 is a file and carries its name in UserRole.
    pList->addItem(QStringLiteral("None"));
    int found = 0;
    for (const Entry& entry : entries) {
        auto* item = new QListWidgetItem(entry.text, pList);
        item->setData(Qt::UserRole, entry.fileName);
        // The new item is already in the list, so its row is count - 1: the third file makes the
        // count 4 and gets row 3. The first match is kept.
        if (found == 0 && !CKvaDoc::s_strGround.isEmpty() && entry.text.compare(CKvaDoc::s_strGround, Qt::CaseInsensitive) == 0)
            found = pList->count() - 1;
    }
    pList->setCurrentRow(found);
    return found;
}

// Exchanges the preview scene for that of the selected row. The order is fixed: stop the preview,
// free the old scene if it is the page's own, fetch the new one, render.
void CGeneralPage::OnSelchangeGround()
{
    const int selection = m_pList->currentRow();
    // The same row again would only read the same file a second time.
    if (selection == m_nSelected)
        return;
    m_nSelected = selection;
    CWaitCursor wait;
    m_pPreview->Stop();
    if (OwnsPreviewScene())
        delete m_pPreviewScene;
    m_pPreviewScene = nullptr;
    // The document's ground is shown from its loaded scene, which is borrowed rather than read
    // again.
    if (selection == m_nDocGround) {
        m_pPreviewScene = m_pDoc != nullptr ? m_pDoc->GetGroundScene() : nullptr;
    } else if (selection > 0) {
        m_pPreview->SetNotReady();
        const QString path = QDir(CKvaDoc::GetGroundFolder()).filePath(m_pList->item(selection)->data(Qt::UserRole).toString());
        auto scene = std::make_unique<CGroupNode>();
        // A negative result means the read failed. The scene is then freed with the unique_ptr,
        // and the preview shows an empty one.
        if (ReadSceneLocked(scene.get(), QFile::encodeName(path).constData(), nullptr) >= 0)
            m_pPreviewScene = scene.release();
    }
    m_pPreview->Render(m_pPreviewScene);
}

void CGeneralPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_LBIndex(pDX, IDC_GROUND_LIST, m_nSelected);
    DDX_Text(pDX, IDC_UNDO_SIZE, m_nUndoSize);
    // Checked directly after the field's DDX_Text, so that a value out of range is reported
    // against that field. Typing may go up to 1000, beyond the 200 the spin arrows reach.
    DDV_MinMaxInt(pDX, m_nUndoSize, 0, 1000);
    DDX_Check(pDX, IDC_PLAY_MIDI, m_bPlayMidi);
    DDX_Check(pDX, IDC_REPEAT_MIDI, m_bRepeatMidi);
    // When the values have just gone to the controls, "Auto Repeat" must be enabled or disabled to
    // match.
    if (!pDX->m_bSaveAndValidate)
        OnPlayMidiClicked();
}

// Only the enabling changes; "Auto Repeat" keeps its check mark while it is greyed.
void CGeneralPage::OnPlayMidiClicked()
{
    auto* play = qobject_cast<QCheckBox*>(GetDlgItem(IDC_PLAY_MIDI));
    if (QWidget* repeat = GetDlgItem(IDC_REPEAT_MIDI); play != nullptr && repeat != nullptr)
        repeat->setEnabled(play->isChecked());
}

BOOL CGeneralPage::OnApply()
{
    // The selected row now stands for the document's ground, so coming back to it later shows the
    // loaded scene instead of reading the file.
    m_nDocGround = m_nSelected;
    CKvaDoc::s_strGround = m_nSelected > 0 && m_pList->item(m_nSelected) != nullptr ? m_pList->item(m_nSelected)->text() : QString();
    if (m_pDoc != nullptr && m_pDoc->GetGroundScene() != m_pPreviewScene) {
        // The document takes the scene over and the page merely borrows it from here on. A null
        // scene, as for "None", removes the ground. Without a document this is skipped and the
        // page remains the owner.
        m_pDoc->SetGroundScene(std::unique_ptr<CGroupNode>(m_pPreviewScene));
    }
    if (CUndoManager* log = ApplicationUndoLog(); log != nullptr && log->GetLimit() != m_nUndoSize)
        log->SetLimit(m_nUndoSize);
    CKvaDoc::s_nRepeatMidi = m_bRepeatMidi ? 1 : 0;
    // Both sides are reduced to true or false before comparing. An Apply that leaves the setting
    // alone does not restart the music.
    if ((m_bPlayMidi != 0) != (CKvaDoc::s_nPlayMidi != 0)) {
        CKvaDoc::s_nPlayMidi = m_bPlayMidi ? 1 : 0;
        // Off stops the music at once; on starts the scene's music, also in object edit mode
        // (the editing root the views show then has none of its own).
        if (CRootNode* root = m_pDoc != nullptr ? m_pDoc->GetSceneRoot() : nullptr) {
            const auto& midi = root->GetMidiFile();
            // Null is passed both when music is switched off and when the scene has no music file.
            PlayBackgroundMidi(m_bPlayMidi && midi ? midi->c_str() : nullptr);
        }
    }
    return TRUE;
}

// ---- Save ----------------------------------------------------------------------------------

CSavePage::CSavePage()
    : CPropertyPage(IDD_OPTIONS_SAVE, QStringLiteral("Save")),
      m_bZipNewScenes(CKvaDoc::s_nZipNewScenes != 0),
      m_bZipObjects(CKvaDoc::s_nZipObjects != 0),
      m_bZipPublishes(CKvaDoc::s_nZipPublishes != 0),
      m_strUserName(g_strUserName),
      m_strCompany(g_strUserCompany),
      m_strHtmlTemplate(CKvaDoc::s_strHtmlTemplate)
{
}

BOOL CSavePage::OnInitDialog()
{
    auto* zip = new QGroupBox(QStringLiteral("Use compression for:"), this);
    auto* zipLayout = new QVBoxLayout(zip);
    zipLayout->addWidget(WithId(new QCheckBox(QStringLiteral("Saving New &Scenes"), zip), IDC_ZIP_NEW_SCENES));
    zipLayout->addWidget(WithId(new QCheckBox(QStringLiteral("Saving &Objects"), zip), IDC_ZIP_OBJECTS));
    zipLayout->addWidget(WithId(new QCheckBox(QStringLiteral("&Publishing Scenes"), zip), IDC_ZIP_PUBLISHES));

    auto* user = new QGroupBox(QStringLiteral("User info"), this);
    auto* userLayout = new QGridLayout(user);
    auto* name = WithId(new QLineEdit(user), IDC_USER_NAME);
    auto* company = WithId(new QLineEdit(user), IDC_USER_COMPANY);
    userLayout->addWidget(Buddy(QStringLiteral("&Name:"), name, user), 0, 0);
    userLayout->addWidget(name, 0, 1);
    userLayout->addWidget(Buddy(QStringLiteral("&Company:"), company, user), 1, 0);
    userLayout->addWidget(company, 1, 1);

    auto* html = WithId(new QPlainTextEdit(this), IDC_HTML_TEMPLATE);
    // Lines of HTML stay as they were typed; long ones are reached with the scroll bar.
    html->setLineWrapMode(QPlainTextEdit::NoWrap);
    html->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    html->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes to the next control instead of entering a tab character, so the keyboard can leave
    // the field.
    html->setTabChangesFocus(true);
    auto* insert = new QPushButton(QStringLiteral("&Insert >>"), this);
    auto* reset = new QPushButton(QStringLiteral("&Reset"), this);
    // Otherwise Enter in the dialog could press one of these buttons instead of the sheet's
    // default.
    for (QPushButton* button : {insert, reset})
        button->setAutoDefault(false);
    // Clicks arrive in OnCommand under these ids.
    BindButton(insert, IDC_HTML_INSERT);
    BindButton(reset, IDC_HTML_RESET);

    auto* top = new QHBoxLayout;
    top->addWidget(zip);
    top->addWidget(user, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(insert);
    buttons->addWidget(reset);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(html, 1);
    bottom->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Buddy(QStringLiteral("HTML document post to &Web:"), html, this));
    layout->addLayout(bottom, 1);
    return CPropertyPage::OnInitDialog();
}

void CSavePage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_ZIP_NEW_SCENES, m_bZipNewScenes);
    DDX_Check(pDX, IDC_ZIP_OBJECTS, m_bZipObjects);
    DDX_Check(pDX, IDC_ZIP_PUBLISHES, m_bZipPublishes);
    DDX_Text(pDX, IDC_USER_NAME, m_strUserName);
    DDX_Text(pDX, IDC_USER_COMPANY, m_strCompany);
    DDX_Text(pDX, IDC_HTML_TEMPLATE, m_strHtmlTemplate);
}

// Copies the page's members to the settings; it relies on DoDataExchange having filled them from
// the controls before.
BOOL CSavePage::OnApply()
{
    CKvaDoc::s_nZipNewScenes = m_bZipNewScenes ? 1 : 0;
    CKvaDoc::s_nZipObjects = m_bZipObjects ? 1 : 0;
    CKvaDoc::s_nZipPublishes = m_bZipPublishes ? 1 : 0;
    g_strUserName = m_strUserName;
    g_strUserCompany = m_strCompany;
    CKvaDoc::s_strHtmlTemplate = m_strHtmlTemplate;
    return TRUE;
}

// Puts the built-in template into the field only. The stored template stays as it is until
// OnApply.
void CSavePage::OnReset()
{
    m_strHtmlTemplate = LoadString(IDS_HTML_TEMPLATE);
    // FALSE means from member to control. Exchanging this one field leaves unapplied edits in the
    // page's other controls untouched.
    CDataExchange dx(this, FALSE);
    DDX_Text(&dx, IDC_HTML_TEMPLATE, m_strHtmlTemplate);
}

void CSavePage::OnInsertMenu()
{
    // The loaded menu owns the popup and must live until the choice has been made.
    std::unique_ptr<QMenu> menu = LoadMenu(IDR_MENU_HTML_INSERT);
    if (!menu || menu->actions().isEmpty() || menu->actions().first()->menu() == nullptr)
        return;
    QWidget* button = GetDlgItem(IDC_HTML_INSERT);
    // The menu opens at the button's upper right corner, or at the mouse if the button is not
    // found.
    const QPoint corner = button != nullptr ? button->mapToGlobal(QPoint(button->width(), 0)) : QCursor::pos();
    const UINT nCommand = TrackPopupMenu(menu->actions().first()->menu(), corner, nullptr);
    // Zero means the menu was closed without a choice. A chosen id goes through OnCommand, whose
    // last part inserts the text.
    if (nCommand != 0)
        OnCommand(nCommand);
}

// Handles the two buttons and the ids of the insert menu; others go to the base class. For a menu
// id, the string resource with the same number is the text to insert, and a '^' in it marks where
// the caret ends up.
void CSavePage::OnCommand(UINT nID)
{
    if (nID == IDC_HTML_INSERT) {
        OnInsertMenu();
        return;
    }
    if (nID == IDC_HTML_RESET) {
        OnReset();
        return;
    }
    if (nID < ID_HTML_INSERT_FIRST || nID > ID_HTML_INSERT_LAST) {
        CPropertyPage::OnCommand(nID);
        return;
    }
    QString text = LoadString(nID);
    if (nID == ID_HTML_COLOR) {
        CColorDialog dialog(RGB(0, 0, 0), 0, this);
        // Cancelling the colour choice inserts nothing at all.
        if (dialog.DoModal() != IDOK)
            return;
        const COLORREF color = dialog.GetColor();
        const int hash = text.indexOf(QLatin1Char('#'));
        // What follows the '#' is replaced by six hex digits and a quote: red 255, green 128, blue
        // 0 give ff8000.
        if (hash >= 0)
            text = text.left(hash + 1) + QString::asprintf("%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color)) + QLatin1Char('"');
    }
    int marker = text.indexOf(QLatin1Char('^'));
    // Without a '^' a space is added at the end to serve as the marker, so the removal below has
    // one character to take in either case.
    if (marker < 0) {
        marker = static_cast<int>(text.size());
        text += QLatin1Char(' ');
    }
    auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_HTML_TEMPLATE));
    if (edit == nullptr)
        return;
    QTextCursor cursor = edit->textCursor();
    // Replaces the selection, if there is one, and leaves the cursor behind the inserted text.
    cursor.insertText(text);
    // Counts back from the end of the insertion. For "<b>^</b>" inserted at 10, the size is 8 and
    // the marker 3: the cursor is at 18, and 18 - (8 - 3) = 13 is the place of the '^'.
    const int at = cursor.position() - (static_cast<int>(text.size()) - marker);
    cursor.setPosition(at);
    // Selects just the marker. Removing it leaves the caret there, between the tags in the
    // example.
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // textCursor() returned a copy, so the editor's own caret moves only when the cursor is set
    // back.
    edit->setTextCursor(cursor);
    edit->setFocus();
    edit->ensureCursorVisible();
}

// ---- the sheet -----------------------------------------------------------------------------

COptionsDialog::COptionsDialog(UINT nIDCaption, int nPage, QWidget* pParent)
    : CPropertySheet(IDD_OPTIONS_SHEET, LoadString(nIDCaption), pParent != nullptr ? pParent : AfxGetMainWnd())
{
    SetCreatePagesOnShow(true);
    // A page's place here is its number: nPage 1 opens a sheet with the Save page alone. A number
    // outside the range adds all the pages in this order.
    CPropertyPage* pages[] = {&m_generalPage, &m_savePage, &m_planPage, &m_cameraPage, &m_galleriesPage, &m_txmPage};
    if (nPage >= 0 && nPage < kAllPages)
        AddPage(pages[nPage]);
    else
        for (CPropertyPage* page : pages)
            AddPage(page);
}

void RunOptionsDialog(int nPage, int nGalleryKind)
{
    COptionsDialog dialog(IDS_OPTIONS_CAPTION, nPage);
    // A kind out of range leaves the galleries page at its own starting value. It has to be set
    // before DoModal, which returns only when the sheet is closed.
    if (nGalleryKind >= 0 && nGalleryKind < kGalleryKindCount)
        dialog.m_galleriesPage.m_nKind = nGalleryKind;
    dialog.DoModal();
}

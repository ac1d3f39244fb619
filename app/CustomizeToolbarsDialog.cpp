/*
 * Runs toolbar customising: an event filter on the custom toolbars and on the dialog's button bar
 * turns left presses into selecting and dragging a button instead of running it. A press goes
 * through eventFilter to OnCustomizeClick, which finds the item, selects it, drags it and then
 * places the selection frame again. A second filter, on the application, drops key and mouse input
 * meant for the rest of the program. g_pCustomizeDialog ties these together: the constructor sets
 * it before OnInitDialog installs the filters, and OnDestroyModeless clears it after removing
 * them, since the subclassing functions do nothing while it is null.
 */
#include "app/CustomizeToolbarsDialog.h"

#include "app/CustomToolBar.h"
#include "app/MainFrame.h"
#include "app/ToolBarImages.h"
#include "platform/ControlBar.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kFrameWidth = 3;

// A width or height of zero or less counts as no size yet, and the fallback keeps the rows from
// collapsing onto each other.
QSize ButtonSize()
{
    return g_sizeToolBarButton.isEmpty() ? QSize(23, 22) : g_sizeToolBarButton;
}

// Also the step between slots in an image strip, so slot 2 starts at x = 32 with the fallback
// width of 16.
QSize ImageSize()
{
    return g_sizeToolBarImage.isEmpty() ? QSize(16, 15) : g_sizeToolBarImage;
}

// The 3-pixel frame around the selected button: a child of the bar over the button's rectangle
// that takes no input.
class CSelectionFrame : public QWidget {
public:
    explicit CSelectionFrame(QWidget* pParent) : QWidget(pParent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void Place(const QRect& rect)
    {
        setGeometry(rect);
        const QRect all(QPoint(0, 0), rect.size());
        // The mask cuts out the middle, so the button stays visible inside the frame. A 23 by 22
        // rectangle keeps a ring 3 pixels wide around a 17 by 16 hole.
        setMask(QRegion(all).subtracted(QRegion(all.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth))));
        // Embedded controls are siblings of the frame and could otherwise cover it.
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DrawDragFrame(painter, rect());
    }
};

// While customising, key and mouse input goes only to the dialog, the bars' own windows, the
// custom toolbars and a modal window that is open.
class CCustomizeInputFilter : public QObject {
public:
    // The dialog pointer is held in a QPointer, so it reads as null once the dialog is destroyed
    // and IsAllowed then skips that test.
    explicit CCustomizeInputFilter(QWidget* pDialog) : m_pDialog(pDialog) {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
            break;
        default:
            // Painting, timers, layout and other events must pass, or the rest of the program
            // would stop redrawing while the dialog is open.
            return false;
        }
        // Objects that are not widgets, such as the native window objects Qt delivers input to
        // first, pass here. The event is judged when it reaches the widget.
        auto* widget = qobject_cast<QWidget*>(pWatched);
        if (widget == nullptr || IsAllowed(widget))
            return false;
        // A dropped key must not fire a shortcut either.
        if (pEvent->type() == QEvent::ShortcutOverride)
            pEvent->accept();
        return true;
    }

private:
    bool IsAllowed(QWidget* pWidget) const
    {
        if (m_pDialog != nullptr && IsDescendantOrSelf(m_pDialog, pWidget))
            return true;
        // Without this a message box opened during customising could not be answered, and the
        // program would hang behind it.
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && IsDescendantOrSelf(modal, pWidget))
            return true;
        // A bar's own window (its dock widget, its title and the title's buttons) moves the bar
        // as usual; what the bar holds (the view inside a view bar) is not the bar's window.
        if (qobject_cast<QDockWidget*>(pWidget) != nullptr)
            return true;
        if (auto* dock = qobject_cast<QDockWidget*>(pWidget->parentWidget());
            dock != nullptr && (dock->titleBarWidget() == pWidget || pWidget->inherits("QDockWidgetTitleButton")))
            return true;
        // The climb also lets through controls embedded in a toolbar. Their presses still reach
        // the dialog's own filter, which decides whether to take them.
        for (QWidget* up = pWidget; up != nullptr; up = up->parentWidget())
            if (dynamic_cast<CCustomToolBar*>(up) != nullptr)
                return true;
        return false;
    }

    QPointer<QWidget> m_pDialog;
};

} // namespace

// ---- Subclassing for customising ------------------------------------------------------------

void SubclassForCustomize(QWidget* pWidget)
{
    // An event filter needs a dialog to receive the events, so this has no effect outside
    // customising. Calling it twice for one widget is harmless: Qt keeps a single entry per filter
    // object.
    if (pWidget == nullptr || g_pCustomizeDialog == nullptr)
        return;
    pWidget->installEventFilter(g_pCustomizeDialog);
    // findChildren searches the whole subtree, so the inner parts of a compound control are
    // covered as well as the control itself.
    for (QWidget* child : pWidget->findChildren<QWidget*>())
        child->installEventFilter(g_pCustomizeDialog);
}

// Must run while g_pCustomizeDialog is still set. Once it is null the call returns early and the
// filters stay installed.
void UnsubclassForCustomize(QWidget* pWidget)
{
    if (pWidget == nullptr || g_pCustomizeDialog == nullptr)
        return;
    pWidget->removeEventFilter(g_pCustomizeDialog);
    for (QWidget* child : pWidget->findChildren<QWidget*>())
        child->removeEventFilter(g_pCustomizeDialog);
}

void SubclassCustomToolBars(bool bSubclass)
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (frame == nullptr)
        return;
    // The filter goes on the inner QToolBar, not on the surrounding dock widget, so the title bar
    // keeps its usual handling.
    for (CControlBar* bar : frame->GetControlBars())
        if (auto* toolBar = dynamic_cast<CCustomToolBar*>(bar)) {
            if (bSubclass)
                SubclassForCustomize(toolBar->GetToolBarCtrl());
            else
                UnsubclassForCustomize(toolBar->GetToolBarCtrl());
        }
}

// Null when not customising.
QWidget* GetCustomizeDropWindow()
{
    return g_pCustomizeDialog;
}

// ---- The button bar -------------------------------------------------------------------------

CCustomizeButtonBar::CCustomizeButtonBar(QWidget* pParent) : QWidget(pParent)
{
}

CCustomizeButtonBar::~CCustomizeButtonBar() = default;

// Controls are hidden at once because deleteLater destroys them only when the event loop gets to
// it. Until then the old ones would lie over the new category's buttons.
void CCustomizeButtonBar::Clear()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (it->pControl != nullptr) {
            it->pControl->hide();
            it->pControl->deleteLater();
        }
    m_items.clear();
}

// Rebuilds the bar from nothing, adding items one at a time and settling the row breaks as it
// goes. Embedded controls are created anew each time, so pointers to earlier ones must not be kept
// across a call.
void CCustomizeButtonBar::SetCategory(int nCategory)
{
    Clear();
    m_nCategory = nCategory;
    const ToolBarImageRecord* record = g_ToolBarImages != nullptr && nCategory >= 0
                                               && nCategory < static_cast<int>(g_ToolBarImages->size())
                                           ? &(*g_ToolBarImages)[nCategory]
                                           : nullptr;
    const int W = width();
    int image = 0;
    if (record != nullptr) {
        for (UINT id : record->m_arrCommands) {
            Item item;
            item.nID = id;
            if (id == 0) {
                item.nWidth = kSeparatorWidth;
            } else {
                // Separators take no image slot: the commands A, 0, B get slots 0, none and 1. A
                // command with an embedded control still uses up its slot, which keeps the later
                // images in step and gives GetItemImage a picture for it.
                item.nImage = image++;
                item.nWidth = ButtonSize().width();
                if (QWidget* control = CreateToolBarControl(id, this)) {
                    item.pControl = control;
                    item.nWidth = control->width();
                }
            }
            if (!m_items.empty()) {
                const Item& previous = m_items.back();
                // right() + 1 is where the new item would start. An item that would exactly reach
                // the edge wraps too: with W = 184 and buttons 23 wide, the eighth would start at
                // 161 and end at 184, so a row takes seven.
                if (previous.rect.right() + 1 + item.nWidth >= W) {
                    // The row ends at its last plain separator, or at the previous button.
                    int wrap = static_cast<int>(m_items.size()) - 1;
                    // Searches back through the current row and stops at the item that ended the
                    // row before. With A, B, 0, C, D and no room for E, the break goes on the
                    // separator, so C and D move down and E follows them. Without a separator the
                    // break goes on D, and E starts the new row.
                    for (int i = wrap; i >= 0 && !(i < wrap && m_items[i].bWrap); --i)
                        if (m_items[i].nID == 0) {
                            wrap = i;
                            break;
                        }
                    m_items[wrap].bWrap = true;
                    // Moves the items after the break to the new row now, so that the next item is
                    // measured against their new positions.
                    Layout();
                }
            }
            m_items.push_back(item);
            Layout();
            if (m_items.back().pControl != nullptr) {
                m_items.back().pControl->setGeometry(m_items.back().rect);
                // A child created after its parent is already visible stays hidden until it is
                // shown explicitly.
                m_items.back().pControl->show();
            }
        }
    }
    Layout();
    updateGeometry();
    update();
}

// Places the items from left to right using the widths and break flags already set; it chooses no
// breaks itself. A row ending in a separator gets an extra gap of 8 * 2 / 3 = 5 pixels in whole
// numbers, so with buttons 22 high the next row starts 27 lower instead of 22.
void CCustomizeButtonBar::Layout()
{
    const int height = ButtonSize().height();
    int x = 0;
    int y = 0;
    for (Item& item : m_items) {
        item.rect = QRect(x, y, item.nWidth, height);
        x += item.nWidth;
        if (item.bWrap) {
            x = 0;
            y += height + (item.nID == 0 ? kSeparatorWidth * 2 / 3 : 0);
        }
        if (item.pControl != nullptr)
            item.pControl->setGeometry(item.rect);
    }
}

void CCustomizeButtonBar::resizeEvent(QResizeEvent*)
{
    // The rows follow the width the dialog gives the bar.
    if (m_nCategory >= 0 && !m_items.empty() && m_items.front().rect.width() > 0) {
        const int category = m_nCategory;
        // The break flags depend on the width, so moving the rectangles is not enough and the
        // category is built again. Items keep their order and so their indexes.
        SetCategory(category);
    }
}

QSize CCustomizeButtonBar::sizeHint() const
{
    return QSize(8 * ButtonSize().width(), 4 * ButtonSize().height());
}

QRect CCustomizeButtonBar::GetItemRect(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetButtonCount() ? m_items[nIndex].rect : QRect();
}

bool CCustomizeButtonBar::IsRowEnd(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetButtonCount() && m_items[nIndex].bWrap;
}

// The size needs no conversion, as mapping to the screen only shifts the corner.
QRect CCustomizeButtonBar::GetItemScreenRect(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetButtonCount())
        return QRect();
    const Item& item = m_items[nIndex];
    const QRect rect = item.pControl != nullptr ? item.pControl->geometry() : item.rect;
    return QRect(mapToGlobal(rect.topLeft()), rect.size());
}

// A bad index gives 0, the same as a separator, so callers can treat both as nothing to pick.
UINT CCustomizeButtonBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetButtonCount() ? m_items[nIndex].nID : 0;
}

// Starts from a white image, which is also the answer for a separator, a bad index or missing
// records, so callers always get an image of the standard size.
QImage CCustomizeButtonBar::GetItemImage(int nIndex) const
{
    QImage image(ImageSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (nIndex < 0 || nIndex >= GetButtonCount() || m_items[nIndex].nImage < 0 || g_ToolBarImages == nullptr
        || m_nCategory < 0 || m_nCategory >= static_cast<int>(g_ToolBarImages->size()))
        return image;
    const QImage& bitmap = (*g_ToolBarImages)[m_nCategory].m_bitmap;
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), bitmap, QRect(QPoint(m_items[nIndex].nImage * ImageSize().width(), 0), ImageSize()));
    return image;
}

// The point is in the coordinates of pWidget. Inside an embedded control it therefore can't be
// compared with the item rectangles, and the control is matched by ancestry first. The index of a
// separator may be returned too.
int CCustomizeButtonBar::HitTestItem(const QWidget* pWidget, const QPoint& point) const
{
    for (int i = 0; i < GetButtonCount(); ++i)
        if (m_items[i].pControl != nullptr && IsDescendantOrSelf(m_items[i].pControl, pWidget))
            return i;
    if (pWidget != this)
        return -1;
    for (int i = 0; i < GetButtonCount(); ++i)
        if (m_items[i].rect.contains(point))
            return i;
    return -1;
}

void CCustomizeButtonBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSize image = ImageSize();
    for (int i = 0; i < GetButtonCount(); ++i) {
        const Item& item = m_items[i];
        if (item.nID == 0 || item.pControl != nullptr)
            continue;
        // Centres the image: 16 by 15 in a 23 by 22 button leaves 3 pixels at the left and at the
        // top.
        const QPoint at(item.rect.left() + (item.rect.width() - image.width()) / 2,
                        item.rect.top() + (item.rect.height() - image.height()) / 2);
        painter.drawImage(at, GetItemImage(i));
    }
}

// ---- The dialog ------------------------------------------------------------------------------

CCustomizeToolbarsDialog::CCustomizeToolbarsDialog() : CDialog(IDD_CUSTOMIZE_TOOLBARS, nullptr)
{
    g_pCustomizeDialog = this;
    // Held until the destructor's FreeToolBarImages, because the button bar reads the records on
    // every paint and not just when a category is filled.
    LoadToolBarImages();
    setWindowTitle(QStringLiteral("Customize Toolbars"));
    setWindowFlag(Qt::Tool, true);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Categories:"), this);
    m_pCategories = new QListWidget(this);
    SetDlgCtrlID(m_pCategories, IDC_CUSTOMIZE_CATEGORIES);
    label->setBuddy(m_pCategories);
    m_pCategories->setFixedWidth(110);
    left->addWidget(label);
    left->addWidget(m_pCategories, 1);
    row->addLayout(left);
    auto* buttonsBox = new QGroupBox(QStringLiteral("Buttons"), this);
    auto* boxLayout = new QVBoxLayout(buttonsBox);
    m_pButtons = new CCustomizeButtonBar(buttonsBox);
    SetDlgCtrlID(m_pButtons, IDC_CUSTOMIZE_BUTTONS);
    m_pButtons->setMinimumSize(8 * 23, 3 * 22);
    boxLayout->addWidget(m_pButtons, 1);
    row->addWidget(buttonsBox, 1);
    column->addLayout(row, 1);
    auto* hint = new QLabel(
        QStringLiteral("Select a category, then click a button to see its description. Drag the button to any toolbar."), this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* descriptionBox = new QGroupBox(QStringLiteral("Description"), this);
    auto* descriptionLayout = new QVBoxLayout(descriptionBox);
    m_pDescription = new QLabel(descriptionBox);
    // Keeps command descriptions from being interpreted as rich text.
    m_pDescription->setTextFormat(Qt::PlainText);
    SetDlgCtrlID(m_pDescription, IDC_CUSTOMIZE_DESCRIPTION);
    descriptionLayout->addWidget(m_pDescription);
    column->addWidget(descriptionBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    BindButton(close, IDCANCEL);
    buttons->addWidget(close);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    BindButton(help, ID_HELP);
    // There is no help content yet.
    help->setEnabled(false);
    buttons->addWidget(help);
    column->addLayout(buttons);
    resize(520, 300);
    connect(m_pCategories, &QListWidget::currentRowChanged, this, [this] { OnSelChangeCategory(); });
}

CCustomizeToolbarsDialog::~CCustomizeToolbarsDialog()
{
    // The global still pointing here means the teardown has not run yet. It has to happen in this
    // destructor, while the child widgets it uses still exist; Qt deletes them later, in the base
    // class destructor.
    if (g_pCustomizeDialog == this)
        OnDestroyModeless();
    FreeToolBarImages();
}

BOOL CCustomizeToolbarsDialog::OnInitDialog()
{
    SubclassCustomToolBars(true);
    // The bar is still empty here. Controls created later by SetCategory are picked up through
    // ChildAdded in eventFilter.
    SubclassForCustomize(m_pButtons);
    {
        // Filling the list and setting the row would otherwise trigger OnSelChangeCategory; it is
        // called once below instead.
        const QSignalBlocker block(m_pCategories);
        m_pCategories->clear();
        // The id list ends at 0. The row number is later used as the index into g_ToolBarImages,
        // so both must keep the same order.
        for (const UINT* id = g_ToolBarResourceIds; id != nullptr && *id != 0; ++id) {
            auto* item = new QListWidgetItem(LoadString(*id), m_pCategories);
            item->setData(Qt::UserRole, *id);
        }
        m_pCategories->setCurrentRow(0);
    }
    OnSelChangeCategory();
    m_pInputFilter = new CCustomizeInputFilter(this);
    // Application filters run before the filters of single objects, so blocked input never gets as
    // far as the dialog's eventFilter.
    qApp->installEventFilter(m_pInputFilter);
    return CDialog::OnInitDialog();
}

// A second call returns at once, as the global no longer points here. Deselecting comes first so
// that the frame is removed from whichever toolbar carries it.
void CCustomizeToolbarsDialog::OnDestroyModeless()
{
    if (g_pCustomizeDialog != this)
        return;
    SelectButton(nullptr, -1);
    if (m_pInputFilter != nullptr) {
        qApp->removeEventFilter(m_pInputFilter);
        delete m_pInputFilter;
        m_pInputFilter = nullptr;
    }
    SubclassCustomToolBars(false);
    UnsubclassForCustomize(m_pButtons);
    g_pCustomizeDialog = nullptr;
    if (QWidget* main = AfxGetMainWnd()) {
        main->raise();
        main->activateWindow();
    }
}

void CCustomizeToolbarsDialog::OnSelChangeCategory()
{
    // The stored index would point at an unrelated button of the new category. A selection in a
    // toolbar is unaffected and stays.
    if (m_pSelBar == m_pButtons)
        SelectButton(nullptr, -1);
    m_pButtons->SetCategory(m_pCategories->currentRow());
}

void CCustomizeToolbarsDialog::SelectButton(IToolBarButtonSource* pBar, int nIndex)
{
    // Goes through GetSelBar, which answers null once the selected bar's window is destroyed, so a
    // deleted toolbar counts as no selection and its stale pointer is not used.
    if (pBar == GetSelBar() && (pBar == nullptr || nIndex == m_nSelIndex))
        return;
    m_pSelBar = pBar;
    m_pSelWindow = pBar != nullptr ? pBar->GetDragWindow() : nullptr;
    m_nSelIndex = pBar != nullptr ? nIndex : -1;
    QString description;
    if (pBar != nullptr) {
        const UINT id = pBar->GetItemID(nIndex);
        // Keeps the text before the first line break: "Opens a file\nOpen" shows "Opens a file". A
        // command without a string leaves the description empty.
        if (id != 0 && HasString(id))
            description = LoadString(id).section(QLatin1Char('\n'), 0, 0);
    }
    m_pDescription->setText(description);
    PlaceSelectionFrame();
}

// Call again whenever buttons may have moved, because the frame does not follow them by itself.
void CCustomizeToolbarsDialog::PlaceSelectionFrame()
{
    IToolBarButtonSource* bar = GetSelBar();
    if (bar == nullptr) {
        if (m_pSelectionFrame != nullptr)
            m_pSelectionFrame->deleteLater();
        m_pSelectionFrame = nullptr;
        return;
    }
    QWidget* window = bar->GetDragWindow();
    // The frame is a child of the bar it marks, so a selection in another bar needs a new one. If
    // the old bar was destroyed, its frame went with it and the QPointer is already null.
    if (m_pSelectionFrame == nullptr || m_pSelectionFrame->parentWidget() != window) {
        if (m_pSelectionFrame != nullptr)
            m_pSelectionFrame->deleteLater();
        m_pSelectionFrame = new CSelectionFrame(window);
    }
    // Both kinds of bar offer screen rectangles through the common interface, so the position is
    // taken from the screen and mapped back into the bar's window.
    const QRect screen = bar->GetItemScreenRect(m_nSelIndex);
    static_cast<CSelectionFrame*>(m_pSelectionFrame.data())->Place(QRect(window->mapFromGlobal(screen.topLeft()), screen.size()));
}

bool CCustomizeToolbarsDialog::OnCustomizeClick(QWidget* pWidget, QMouseEvent* pEvent)
{
    // The second press of a double click arrives as this event. Taking it keeps it from the widget
    // and from starting another drag.
    if (pEvent->type() == QEvent::MouseButtonDblClick)
        return true;
    if (pEvent->button() != Qt::LeftButton)
        return false;
    const QPoint global = pEvent->globalPosition().toPoint();
    // Climbs from the pressed widget to the first bar around it, and that bar alone decides the
    // result. The point is mapped to the pressed widget, not to the bar, as HitTestItem expects.
    for (QWidget* up = pWidget; up != nullptr; up = up->parentWidget()) {
        IToolBarButtonSource* source = nullptr;
        int index = -1;
        bool insideControl = false;
        if (up == m_pButtons) {
            source = m_pButtons;
            index = m_pButtons->HitTestItem(pWidget, pWidget->mapFromGlobal(global));
            insideControl = pWidget != up;
        } else if (auto* toolBar = dynamic_cast<CCustomToolBar*>(up->parentWidget());
                   toolBar != nullptr && up == toolBar->GetToolBarCtrl()) {
            source = toolBar;
            index = toolBar->HitTestItem(pWidget, pWidget->mapFromGlobal(global));
            // Being a child widget is not enough here, unlike in the button bar: a QToolBar uses
            // child widgets for its ordinary buttons too, so the item's own control is compared.
            insideControl = index >= 0 && toolBar->GetControl(index) != nullptr
                            && IsDescendantOrSelf(toolBar->GetControl(index), pWidget);
        } else {
            continue;
        }
        if (index >= 0 && source->GetItemID(index) != 0) {
            // Selected before the drag starts, so the frame and the description already belong to
            // the dragged button.
            SelectButton(source, index);
            DragToolBarButton(global.x(), global.y(), source, index);
            // The drag can change the positions of buttons, so the frame is placed afresh, unless
            // the dialog stopped being the current one in the meantime.
            if (g_pCustomizeDialog == this)
                PlaceSelectionFrame();
            return true;
        }
        // A press inside an embedded control is taken whether or not it found its button; one on
        // a toolbar's background or a separator goes on, so that the toolbar moves as usual.
        return insideControl;
    }
    return false;
}

bool CCustomizeToolbarsDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Widgets added to a watched bar join the session as they appear. The new child is then
    // watched itself, so widgets added inside it later are caught the same way.
    if (pEvent->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(pEvent)->child()))
            SubclassForCustomize(child);
        return false;
    }
    if (pEvent->type() == QEvent::MouseButtonPress || pEvent->type() == QEvent::MouseButtonDblClick) {
        // Returning true here stops the press before the button or control sees it, which is what
        // keeps its command from running.
        if (auto* widget = qobject_cast<QWidget*>(pWatched))
            return OnCustomizeClick(widget, static_cast<QMouseEvent*>(pEvent));
    }
    return CDialog::eventFilter(pWatched, pEvent);
}

void CCustomizeToolbarsDialog::changeEvent(QEvent* pEvent)
{
    CDialog::changeEvent(pEvent);
    if (pEvent->type() == QEvent::ApplicationPaletteChange) {
        // The records held by the dialog are rebuilt in place in the new colours.
        LoadToolBarImages();
        // Balances the load just above; the constructor's load stays in force until the
        // destructor.
        FreeToolBarImages();
        // Filling the same category again leaves every index as it was, so a selection in the
        // button bar still means the same button.
        m_pButtons->SetCategory(m_pButtons->GetCategory());
        update();
    }
}

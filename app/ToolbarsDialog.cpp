/*
 * Lets the user show, hide, rename, permit, reset, remove and create toolbars from a check list.
 * OnInitDialog fills the list from the frame's control bars, and each row carries a pointer to its
 * bar, through which the handlers act on the frame at once. A selection change refreshes the name
 * box and the captions of the two buttons that change their meaning. Since the list's signals
 * drive those handlers, code that edits rows itself blocks the signals first. Creating a toolbar
 * goes through the small name dialog at the end, then closes this dialog and leads on to the
 * Customize command.
 */
#include "app/ToolbarsDialog.h"

#include "app/CustomToolBar.h"
#include "app/LayoutList.h"
#include "app/MainFrame.h"
#include "platform/DataExchange.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kMaxNameLength = 64;
// Each row stores its bar's pointer and its own enabled flag under these roles.
constexpr int kBarRole = Qt::UserRole;
constexpr int kEnabledRole = Qt::UserRole + 1;

QPushButton* AddButton(CDialog* dialog, QBoxLayout* column, const QString& text, UINT nID)
{
    auto* button = new QPushButton(text, dialog);
    dialog->BindButton(button, nID);
    column->addWidget(button);
    return button;
}

// Makes a label that is never shown and only stores a caption; OnSelChangeToolbars copies these
// texts onto the Enable and Reset buttons.
QLabel* AddHiddenText(QWidget* dialog, const QString& text, UINT nID)
{
    auto* label = new QLabel(text, dialog);
    SetDlgCtrlID(label, nID);
    label->hide();
    return label;
}

// The range is 32 ids wide because each id owns one bit of a 32-bit mask.
bool IsToolBarId(UINT nID)
{
    return nID >= ID_BAR_FIRST && nID < ID_BAR_FIRST + 32;
}

// The id must pass IsToolBarId first, otherwise the shift count is out of range. ID_BAR_FIRST + 5
// gives 0x20.
uint32_t BarBit(UINT nID)
{
    return uint32_t{1} << (nID - ID_BAR_FIRST);
}

// True only for an unlocked custom toolbar; a null pointer or another kind of bar gives false.
// Renaming, enabling and removing depend on it.
bool IsUserToolBar(const CControlBar* pBar)
{
    const auto* toolBar = dynamic_cast<const CCustomToolBar*>(pBar);
    return toolBar != nullptr && !toolBar->m_bLocked;
}

} // namespace

// ---- The check list -------------------------------------------------------------------------

CToolbarCheckList::CToolbarCheckList(QWidget* pParent) : QListWidget(pParent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Constructing the item with the list as its parent appends it, so its row is count() - 1. The row
// does not own the bar. Filling the item emits itemChanged, so the caller has to block the list's
// signals.
void CToolbarCheckList::AddBar(const QString& text, CControlBar* pBar, bool bChecked, bool bEnabled)
{
    auto* item = new QListWidgetItem(text, this);
    item->setData(kBarRole, QVariant::fromValue(reinterpret_cast<quintptr>(pBar)));
    item->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
    SetItemEnabled(count() - 1, bEnabled);
}

// QListWidget::item returns null for a row out of range, so the -1 of an empty selection gives a
// null bar here and false in the queries below.
CControlBar* CToolbarCheckList::GetBar(int nRow) const
{
    const QListWidgetItem* row = item(nRow);
    return row != nullptr ? reinterpret_cast<CControlBar*>(row->data(kBarRole).value<quintptr>()) : nullptr;
}

bool CToolbarCheckList::IsChecked(int nRow) const
{
    const QListWidgetItem* row = item(nRow);
    return row != nullptr && row->checkState() == Qt::Checked;
}

void CToolbarCheckList::SetChecked(int nRow, bool bChecked)
{
    if (QListWidgetItem* row = item(nRow))
        row->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}

bool CToolbarCheckList::IsItemEnabled(int nRow) const
{
    const QListWidgetItem* row = item(nRow);
    return row != nullptr && row->data(kEnabledRole).toBool();
}

// Greys or restores a row without touching its check mark. The flag needs a role of its own
// because Qt::ItemIsEnabled stays set even on a grey row.
void CToolbarCheckList::SetItemEnabled(int nRow, bool bEnabled)
{
    QListWidgetItem* row = item(nRow);
    if (row == nullptr)
        return;
    // Data, flags and colour each emit itemChanged, which would otherwise run the visibility
    // update.
    const QSignalBlocker block(this);
    row->setData(kEnabledRole, bEnabled);
    // A grey item stays selectable, but its check box does not follow presses.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (bEnabled)
        flags |= Qt::ItemIsUserCheckable;
    row->setFlags(flags);
    row->setForeground(bEnabled ? palette().brush(QPalette::Text) : palette().brush(QPalette::Disabled, QPalette::Text));
}

// ---- The Toolbars dialog --------------------------------------------------------------------

BEGIN_COMMAND_TABLE(CToolbarsDialog, CDialog)
    ON_COMMAND(IDC_TOOLBAR_NEW, OnNewToolbar)
    ON_COMMAND(IDC_TOOLBAR_CUSTOMIZE, OnCustomize)
    ON_COMMAND(IDC_TOOLBAR_ENABLE, OnEnableToolbar)
    ON_COMMAND(IDC_TOOLBAR_RESET, OnResetToolbar)
END_COMMAND_TABLE()

CToolbarsDialog::CToolbarsDialog(CMainFrame* pFrame, CViewTableEntry* pViewMasks, QWidget* pParent)
    : CDialog(IDD_TOOLBARS, pParent), m_pFrame(pFrame), m_pViewMasks(pViewMasks)
{
    setWindowTitle(QStringLiteral("Toolbars"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* listLabel = new QLabel(QStringLiteral("&Toolbars:"), this);
    m_pList = new CToolbarCheckList(this);
    SetDlgCtrlID(m_pList, IDC_TOOLBAR_LIST);
    listLabel->setBuddy(m_pList);
    auto* nameLabel = new QLabel(QStringLiteral("Tool&bar name:"), this);
    m_pName = new QLineEdit(this);
    SetDlgCtrlID(m_pName, IDC_TOOLBAR_NAME);
    // Stays disabled until an unlocked custom toolbar is selected.
    m_pName->setEnabled(false);
    nameLabel->setBuddy(m_pName);
    left->addWidget(listLabel);
    left->addWidget(m_pList, 1);
    left->addWidget(nameLabel);
    left->addWidget(m_pName);
    row->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    // There is no OK button: changes take effect as they are made, so closing has nothing to apply
    // or undo.
    AddButton(this, buttons, QStringLiteral("Close"), IDCANCEL);
    AddButton(this, buttons, QStringLiteral("&New..."), IDC_TOOLBAR_NEW);
    AddButton(this, buttons, QStringLiteral("&Customize..."), IDC_TOOLBAR_CUSTOMIZE);
    m_pEnable = AddButton(this, buttons, QStringLiteral("Enable"), IDC_TOOLBAR_ENABLE);
    m_pReset = AddButton(this, buttons, QStringLiteral("Reset"), IDC_TOOLBAR_RESET);
    // There is no help content yet.
    AddButton(this, buttons, QStringLiteral("&Help"), ID_HELP)->setEnabled(false);
    buttons->addStretch(1);
    row->addLayout(buttons);
    m_pEnableText = AddHiddenText(this, QStringLiteral("&Enable"), IDC_TOOLBAR_ENABLE_TEXT);
    m_pDisableText = AddHiddenText(this, QStringLiteral("&Disable"), IDC_TOOLBAR_DISABLE_TEXT);
    m_pResetText = AddHiddenText(this, QStringLiteral("&Reset"), IDC_TOOLBAR_RESET_TEXT);
    m_pRemoveText = AddHiddenText(this, QStringLiteral("&Remove"), IDC_TOOLBAR_REMOVE_TEXT);

    connect(m_pList, &QListWidget::itemChanged, this, [this] { OnCheckChangeToolbars(); });
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelChangeToolbars(); });
    // The name is committed when the box loses focus, which eventFilter watches for.
    m_pName->installEventFilter(this);
}

BOOL CToolbarsDialog::OnInitDialog()
{
    m_pName->setMaxLength(kMaxNameLength);
    {
        // Without the block, a new row would report a change after its bar is stored but before
        // its check mark is set; the handler would find a visible bar unchecked and hide it.
        const QSignalBlocker block(m_pList);
        m_pList->clear();
        for (CControlBar* bar : m_pFrame->GetControlBars()) {
            // Bars without a dock context and view bars are not offered.
            if (!bar->HasDockContext() || bar->IsViewBar())
                continue;
            m_pList->AddBar(bar->GetWindowText(), bar, bar->IsVisible() != FALSE, IsAllowed(bar));
        }
    }
    if (m_pList->count() > 0) {
        // Blocked so that the refresh runs just once, by the direct call below, which also covers
        // an empty list.
        const QSignalBlocker block(m_pList);
        m_pList->setCurrentRow(0);
    }
    OnSelChangeToolbars();
    return CDialog::OnInitDialog();
}

// Bars outside the 32 toolbar ids, and all bars when there are no view masks, count as allowed.
// Otherwise the bar's bit decides: with dwAllowedBars 0x5, the bar ID_BAR_FIRST + 1 (bit 0x2) is
// not allowed.
bool CToolbarsDialog::IsAllowed(const CControlBar* pBar) const
{
    const UINT id = pBar->GetBarID();
    return !IsToolBarId(id) || m_pViewMasks == nullptr || (m_pViewMasks->dwAllowedBars & BarBit(id)) != 0;
}

CControlBar* CToolbarsDialog::SelectedBar() const
{
    return m_pList->GetBar(m_pList->currentRow());
}

void CToolbarsDialog::SetTextIfChanged(QPushButton* pButton, const QString& text)
{
    if (pButton->text() != text)
        pButton->setText(text);
}

// The signal does not say what changed, so all rows are compared with their bars and only those
// that differ are shown or hidden. A change that leaves the check marks alone therefore does
// nothing.
void CToolbarsDialog::OnCheckChangeToolbars()
{
    for (int i = m_pList->count() - 1; i >= 0; --i) {
        CControlBar* bar = m_pList->GetBar(i);
        if (bar != nullptr && m_pList->IsChecked(i) != (bar->IsVisible() != FALSE))
            m_pFrame->ShowControlBar(bar, m_pList->IsChecked(i) ? TRUE : FALSE, FALSE);
    }
}

// Brings the name box and buttons in line with the selected row; handlers that alter a row call it
// again at the end.
void CToolbarsDialog::OnSelChangeToolbars()
{
    CControlBar* bar = SelectedBar();
    if (bar == nullptr) {
        m_pName->clear();
        m_pName->setEnabled(false);
        m_pEnable->setEnabled(false);
        return;
    }
    m_pName->setText(bar->GetWindowText());
    const bool user = IsUserToolBar(bar);
    m_pName->setEnabled(user);
    m_pEnable->setEnabled(user);
    // The captions name what a press will do, not the present state: an allowed bar offers
    // Disable, and a user toolbar offers Remove where others offer Reset.
    SetTextIfChanged(m_pEnable, IsAllowed(bar) ? m_pDisableText->text() : m_pEnableText->text());
    SetTextIfChanged(m_pReset, user ? m_pRemoveText->text() : m_pResetText->text());
}

// Only listens: the focus event still goes on to the base class and the edit box.
bool CToolbarsDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pName && pEvent->type() == QEvent::FocusOut)
        OnKillFocusName();
    return CDialog::eventFilter(pWatched, pEvent);
}

void CToolbarsDialog::OnKillFocusName()
{
    const int row = m_pList->currentRow();
    CControlBar* bar = m_pList->GetBar(row);
    if (bar == nullptr || !IsUserToolBar(bar))
        return;
    const QString name = m_pName->text();
    // An unchanged name must leave before the uniqueness test, which is given no bar to leave out
    // of the comparison.
    if (name == bar->GetWindowText())
        return;
    // An empty or taken name is dropped without a message and the box shows the old one again.
    if (name.isEmpty() || !IsToolBarNameUnique(m_pFrame, name)) {
        m_pName->setText(bar->GetWindowText());
        return;
    }
    // The window text is also the floating window's title.
    bar->SetWindowText(name);
    // The row text changes by code here, so the visibility update need not run.
    const QSignalBlocker block(m_pList);
    m_pList->item(row)->setText(name);
}

// Flips the bar's bit in the view's mask. The guard also ensures that the id is in range for
// BarBit and that there is a mask to change.
void CToolbarsDialog::OnEnableToolbar()
{
    const int row = m_pList->currentRow();
    CControlBar* bar = m_pList->GetBar(row);
    if (bar == nullptr || !IsUserToolBar(bar) || m_pViewMasks == nullptr || !IsToolBarId(bar->GetBarID()))
        return;
    m_pViewMasks->dwAllowedBars ^= BarBit(bar->GetBarID());
    const bool allowed = IsAllowed(bar);
    m_pList->SetItemEnabled(row, allowed);
    // A bar that is no longer allowed is hidden and unchecked at once. Allowing it again only
    // frees the check box; the bar stays hidden until it is checked.
    if (!allowed && bar->IsVisible()) {
        m_pFrame->ShowControlBar(bar, FALSE, FALSE);
        const QSignalBlocker block(m_pList);
        m_pList->SetChecked(row, false);
    }
    OnSelChangeToolbars();
}

// One button with two meanings: a locked toolbar is restored from the layout and keeps its row, an
// unlocked one is removed together with its row.
void CToolbarsDialog::OnResetToolbar()
{
    const int row = m_pList->currentRow();
    auto* toolBar = dynamic_cast<CCustomToolBar*>(m_pList->GetBar(row));
    if (toolBar == nullptr)
        return;
    if (toolBar->m_bLocked) {
        if (CLayoutList* layouts = m_pFrame->GetLayoutList())
            layouts->ResetToolBarFromLayout(m_pFrame, toolBar);
        return;
    }
    // Read before the removal, as the bar is not used afterwards. Only a docked bar leaves a gap
    // that the frame has to close.
    const bool docked = !toolBar->IsFloating();
    // The second argument is the scope that OnNewToolbar fills from m_bGlobal, so this switches
    // the bar off beyond the current view, while it still exists.
    toolBar->SetViewMasks(FALSE, TRUE);
    RemoveCustomToolBar(toolBar);
    if (docked)
        m_pFrame->RecalcLayout();
    {
        // Taking the row can change the current row; the selection handler should wait until the
        // new one is set.
        const QSignalBlocker block(m_pList);
        delete m_pList->takeItem(row);
        // The row that moves up is selected, or the new last one: removing row 3 of 4 selects
        // min(3, 2) = 2, removing row 1 selects row 1 again.
        if (m_pList->count() > 0)
            m_pList->setCurrentRow(std::min(row, m_pList->count() - 1));
    }
    OnSelChangeToolbars();
}

// Checks for a free id before asking for a name, so the user does not type one in vain.
void CToolbarsDialog::OnNewToolbar()
{
    const UINT id = GetFreeToolBarID(m_pFrame);
    if (id == 0) {
        AfxMessageBox(LoadString(IDS_TOO_MANY_TOOLBARS), MB_OK);
        return;
    }
    CNewToolbarDialog name(m_pFrame, this);
    if (name.DoModal() != IDOK)
        return;
    CCustomToolBar* bar = CreateCustomToolBar(m_pFrame, id, FALSE, {}, name.m_strName);
    if (bar == nullptr)
        return;
    m_pFrame->WatchBar(bar);
    bar->SetViewMasks(TRUE, name.m_bGlobal);
    // Used as it stands when the frame has no such pane; otherwise the toolbar floats 20 pixels in
    // from the pane's left edge, at its top.
    QPoint at(20, 0);
    if (QWidget* pane = GetDescendantWindow(m_pFrame, AFX_IDW_PANE_FIRST))
        at = pane->mapToGlobal(QPoint(20, 0));
    m_pFrame->FloatControlBar(bar, at, CBRS_ALIGN_TOP);
    // The new bar gets no row, since the dialog closes here. The Customize command is posted to
    // the frame instead of being run inside this handler.
    EndDialog(IDCANCEL);
    PostCommand(m_pFrame, ID_TOOLS_CUSTOMIZE);
}

void CToolbarsDialog::OnCustomize()
{
    EndDialog(IDCANCEL);
    PostCommand(m_pFrame, ID_TOOLS_CUSTOMIZE);
}

// ---- The New Toolbar dialog -----------------------------------------------------------------

CNewToolbarDialog::CNewToolbarDialog(CMainFrame* pFrame, QWidget* pParent)
    : CDialog(IDD_NEW_TOOLBAR, pParent), m_pFrame(pFrame)
{
    setWindowTitle(QStringLiteral("New Toolbar"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Toolbar name:"), this);
    m_pEdit = new QLineEdit(this);
    SetDlgCtrlID(m_pEdit, IDC_NEW_TOOLBAR_NAME);
    label->setBuddy(m_pEdit);
    m_pGlobal = new QCheckBox(QStringLiteral("&Available in global scope"), this);
    SetDlgCtrlID(m_pGlobal, IDC_NEW_TOOLBAR_GLOBAL);
    left->addWidget(label);
    left->addWidget(m_pEdit);
    left->addWidget(m_pGlobal);
    left->addStretch(1);
    row->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    m_pOK = AddButton(this, buttons, QStringLiteral("OK"), IDOK);
    m_pOK->setDefault(true);
    AddButton(this, buttons, QStringLiteral("Cancel"), IDCANCEL);
    AddButton(this, buttons, QStringLiteral("&Help"), ID_HELP)->setEnabled(false);
    row->addLayout(buttons);
    connect(m_pEdit, &QLineEdit::textChanged, this, [this] { OnChangeName(); });
}

void CNewToolbarDialog::OnChangeName()
{
    // Keeps an empty name from being accepted with OK, so DoDataExchange tests only for
    // duplicates.
    m_pOK->setEnabled(!m_pEdit->text().isEmpty());
}

// Runs in both directions: filling the controls when the dialog opens, reading and checking them
// when it is accepted.
void CNewToolbarDialog::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        m_pEdit->setMaxLength(kMaxNameLength);
        m_pEdit->setText(m_strName);
        m_pGlobal->setChecked(m_bGlobal != FALSE);
        // Called directly because setting an empty text on an empty box emits no textChanged, and
        // OK would stay enabled.
        OnChangeName();
        return;
    }
    m_bGlobal = m_pGlobal->isChecked() ? TRUE : FALSE;
    m_strName = m_pEdit->text();
    // The members already hold the typed values at this point, so the caller may use them only
    // when DoModal returned IDOK.
    if (!IsToolBarNameUnique(m_pFrame, m_strName)) {
        QString text = LoadString(IDS_TOOLBAR_EXISTS);
        text.replace(QLatin1String("%1"), m_strName);
        AfxMessageBox(text, MB_OK);
        pDX->Fail(IDC_NEW_TOOLBAR_NAME);
    }
}

/*
 * Shows the layouts as a list to activate, add to, remove from or reset, and asks for the name of
 * a new one. The list rows follow the order of the layout list, so a row number serves directly as
 * a layout index. Filling the dialog reads from the layout list; confirming it selects the current
 * row there. Adding and removing act on the layout list at once and then fill the dialog again, so
 * closing it does not undo them.
 */
#include "app/LayoutsDialog.h"

#include "app/LayoutList.h"
#include "app/MainFrame.h"
#include "platform/DataExchange.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

constexpr UINT kAddButton = 3;
constexpr UINT kRemoveButton = 4;
constexpr int kMaxNameLength = 64;

// The dialog is the button's parent and deletes it; the id ties the button to its command.
QPushButton* AddButton(CDialog* dialog, QBoxLayout* column, const QString& text, UINT nID)
{
    auto* button = new QPushButton(text, dialog);
    dialog->BindButton(button, nID);
    column->addWidget(button);
    return button;
}

} // namespace

BEGIN_COMMAND_TABLE(CLayoutsDialog, CDialog)
    ON_COMMAND(kAddButton, OnAdd)
    ON_COMMAND(kRemoveButton, OnRemove)
END_COMMAND_TABLE()

CLayoutsDialog::CLayoutsDialog(CLayoutList& list, CMainFrame* pFrame, QWidget* pParent)
    : CDialog(IDD_LAYOUTS, pParent), m_list(list), m_pFrame(pFrame)
{
    setWindowTitle(QStringLiteral("Layouts"));
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Select layout:"), this);
    m_pList = new QListWidget(this);
    SetDlgCtrlID(m_pList, IDC_LAYOUT_LIST);
    label->setBuddy(m_pList);
    left->addWidget(label);
    left->addWidget(m_pList);
    row->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    QPushButton* activate = AddButton(this, buttons, QStringLiteral("&Activate"), IDOK);
    activate->setDefault(true);
    AddButton(this, buttons, QStringLiteral("Close"), IDCANCEL);
    m_pAdd = AddButton(this, buttons, QStringLiteral("A&dd..."), kAddButton);
    m_pRemove = AddButton(this, buttons, QStringLiteral("&Remove"), kRemoveButton);
    // There is no help content yet.
    AddButton(this, buttons, QStringLiteral("&Help"), ID_HELP)->setEnabled(false);
    // This label and the next are never shown: they hold the two captions that UpdateRemoveButton
    // copies to the fourth button.
    m_pResetText = new QLabel(QStringLiteral("&Reset"), this);
    SetDlgCtrlID(m_pResetText, IDC_LAYOUT_RESET_TEXT);
    m_pResetText->hide();
    m_pRemoveText = new QLabel(QStringLiteral("&Remove"), this);
    SetDlgCtrlID(m_pRemoveText, IDC_LAYOUT_REMOVE_TEXT);
    m_pRemoveText->hide();
    buttons->addStretch(1);
    row->addLayout(buttons);
    // Connected last, as the handler uses the buttons and both hidden labels.
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelChangeList(); });
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnDblClkList(); });
}

void CLayoutsDialog::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        // Clearing and filling would otherwise report row changes while the list is half built.
        // With the signals blocked, UpdateRemoveButton has to be called by hand below.
        const QSignalBlocker blocker(m_pList);
        m_pList->clear();
        for (int i = 0; i < m_list.GetCount(); ++i)
            m_pList->addItem(m_list.GetLayoutAt(i)->GetName());
        m_nSelected = m_list.GetActiveIndex();
        // An active index of -1 leaves no row selected.
        m_pList->setCurrentRow(m_nSelected);
        UpdateRemoveButton();
        return;
    }
    m_nSelected = m_pList->currentRow();
    m_list.SelectLayout(m_pFrame, m_nSelected);
}

void CLayoutsDialog::OnAdd()
{
    CLayoutNameDialog name(this);
    name.m_strName = m_list.ProposeLayoutName();
    if (name.DoModal() != IDOK)
        return;
    // The refill that follows moves the selection to whichever layout is active after the
    // addition.
    m_list.AddLayout(m_pFrame, name.m_strName);
    UpdateData(FALSE);
}

// Built-in layouts take the first rows: with 2 of them, rows 0 and 1 are reset and row 2 is
// deleted. A reset changes no row, so the list is not refilled.
void CLayoutsDialog::OnRemove()
{
    const int index = m_pList->currentRow();
    if (index < 0)
        return;
    if (index < m_list.GetBuiltInCount()) {
        m_list.ResetLayout(m_pFrame, index);
        return;
    }
    m_list.DeleteLayout(m_pFrame, index);
    UpdateData(FALSE);
}

void CLayoutsDialog::OnSelChangeList()
{
    UpdateRemoveButton();
}

// A double click takes the same way as the Activate button.
void CLayoutsDialog::OnDblClkList()
{
    OnCommand(IDOK);
}

// The test for a row of 0 or more is needed because -1, no selection, is also below the built-in
// count. Add is still enabled at 255 layouts and disabled at 256.
void CLayoutsDialog::UpdateRemoveButton()
{
    const int index = m_pList->currentRow();
    m_pRemove->setText(index >= 0 && index < m_list.GetBuiltInCount() ? m_pResetText->text() : m_pRemoveText->text());
    m_pRemove->setEnabled(index >= 0);
    m_pAdd->setEnabled(m_list.GetCount() < CLayoutList::kMaxLayouts);
}

CLayoutNameDialog::CLayoutNameDialog(QWidget* pParent) : CDialog(IDD_LAYOUT_NAME, pParent)
{
    setWindowTitle(QStringLiteral("Add Layout"));
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Name:"), this);
    m_pEdit = new QLineEdit(this);
    SetDlgCtrlID(m_pEdit, IDC_LAYOUT_NAME);
    label->setBuddy(m_pEdit);
    column->addWidget(label);
    column->addWidget(m_pEdit);
    auto* buttons = new QHBoxLayout;
    m_pOK = AddButton(this, buttons, QStringLiteral("OK"), IDOK);
    m_pOK->setDefault(true);
    AddButton(this, buttons, QStringLiteral("Cancel"), IDCANCEL);
    AddButton(this, buttons, QStringLiteral("&Help"), ID_HELP)->setEnabled(false);
    column->addLayout(buttons);
    // A layout without a name could not be told apart, nor kept in the profile.
    connect(m_pEdit, &QLineEdit::textChanged, this, [this](const QString& text) { m_pOK->setEnabled(!text.isEmpty()); });
}

void CLayoutNameDialog::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        // Set before the text, so that a longer proposed name is cut to 64 characters.
        m_pEdit->setMaxLength(kMaxNameLength);
        m_pEdit->setText(m_strName);
        // An empty name leaves the empty edit unchanged and sends no textChanged, so the button's
        // state is set here as well.
        m_pOK->setEnabled(!m_strName.isEmpty());
        return;
    }
    m_strName = m_pEdit->text();
    // Refuses an empty name even when OK arrives by another way than the disabled button.
    if (m_strName.isEmpty())
        pDX->Fail();
}

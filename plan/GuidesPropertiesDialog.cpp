/*
 * Lets the user type the heights of two guides and moves those guides in the plan. Each change of
 * text runs DoDataExchange through UpdateData, which copies the edits into m_dTop and m_dBottom,
 * checks them and sets the state of OK and Apply. Apply then works from the members, not from the
 * edits, and m_bApplied keeps its button off until the text changes again. The guides themselves
 * are the two static objects of CPlanObjGuide.
 */
#include "plan/GuidesPropertiesDialog.h"

#include "plan/Plan.h"
#include "plan/PlanObjGuide.h"
#include "plan/PlanView.h"
#include "platform/DataExchange.h"
#include "platform/Prompt.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

CGuidesPropertiesDialog::CGuidesPropertiesDialog(CPlanView* pPane, double dTop, double dBottom)
    : CDialog(IDD_GUIDES_PROPERTIES, pPane), m_dTop(dTop), m_dBottom(dBottom), m_pPane(pPane)
{
    setWindowTitle(QStringLiteral("Guides Properties"));
    auto* group = new QGroupBox(this);
    auto* top = new QLineEdit(group);
    // The control IDs are how OnInitDialog and DoDataExchange find these widgets again, as no
    // pointers to them are kept.
    SetDlgCtrlID(top, IDC_GUIDE_TOP);
    auto* bottom = new QLineEdit(group);
    SetDlgCtrlID(bottom, IDC_GUIDE_BOTTOM);
    auto* spacing = new QLabel(group);
    SetDlgCtrlID(spacing, IDC_GUIDE_SPACING);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("&Top guide:"), top);
    form->addRow(QStringLiteral("&Bottom guide:"), bottom);
    form->addRow(QStringLiteral("&Spacing:"), spacing);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    BindButton(buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole), IDC_GUIDE_APPLY);
    // There is no help content.
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    BindButton(help, ID_HELP);
    help->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

BOOL CGuidesPropertiesDialog::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    m_bApplied = FALSE;
    for (UINT id : {IDC_GUIDE_TOP, IDC_GUIDE_BOTTOM})
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
            // Nine characters hold the longest value in range with three decimals: -1000.000.
            edit->setMaxLength(kMaxChars);
            QObject::connect(edit, &QLineEdit::textChanged, this, [this, id] { OnEditChange(id); });
        }
    // Taken before the edits are filled, because filling them can fire textChanged, which reads
    // the rounded text back into the members.
    m_strSpacing = QString::asprintf("%2.2f", m_dTop - m_dBottom);
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_GUIDE_SPACING)))
        label->setText(m_strSpacing);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_GUIDE_TOP)))
        edit->setText(QString::asprintf("%2.3f", m_dTop));
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_GUIDE_BOTTOM)))
        edit->setText(QString::asprintf("%2.3f", m_dBottom));
    return result;
}

void CGuidesPropertiesDialog::DoDataExchange(CDataExchange* pDX)
{
    // Stops at the first failed step, so the spacing is judged only on two numbers that were
    // parsed and lie within -1000 to 1000.
    DDX_Text(pDX, IDC_GUIDE_TOP, m_dTop);
    if (pDX->HasFailed())
        return;
    DDV_MinMaxDouble(pDX, m_dTop, -1000, 1000);
    if (pDX->HasFailed())
        return;
    DDX_Text(pDX, IDC_GUIDE_BOTTOM, m_dBottom);
    if (pDX->HasFailed())
        return;
    DDV_MinMaxDouble(pDX, m_dBottom, -1000, 1000);
    if (pDX->HasFailed())
        return;
    DDX_Text(pDX, IDC_GUIDE_SPACING, m_strSpacing);
    // With a minimum of 0.01, heights of 1.000 and 0.995 are refused, since they are only 0.005
    // apart.
    const bool ok = m_dTop - m_dBottom >= CPlanObjGuide::kMinSpacing;
    if (QWidget* button = GetDlgItem(IDOK))
        button->setEnabled(ok);
    if (QWidget* button = GetDlgItem(IDC_GUIDE_APPLY))
        button->setEnabled(ok && !m_bApplied);
    if (!ok) {
        AfxMessageBox(IDS_GUIDE_SPACING_TOO_SMALL, MB_OK);
        pDX->Fail();
    }
}

void CGuidesPropertiesDialog::OnEditChange(UINT nID)
{
    // Cleared before the exchange, which reads it to decide whether Apply is enabled.
    m_bApplied = FALSE;
    if (!UpdateData(TRUE))
        if (QWidget* edit = GetDlgItem(nID))
            edit->setFocus();
}

void CGuidesPropertiesDialog::ApplyHeights()
{
    CPlan* plan = m_pPane != nullptr ? m_pPane->GetPlan() : nullptr;
    CPlanObjGuide* top = CPlanObjGuide::s_pTop;
    CPlanObjGuide* bottom = CPlanObjGuide::s_pBottom;
    if (plan == nullptr || top == nullptr || bottom == nullptr)
        return;
    // The old places are invalidated while the guides still have their old heights; after
    // SetHeight those places would be lost.
    top->Redraw(plan, TRUE);
    bottom->Redraw(plan, TRUE);
    top->SetHeight(m_dTop);
    bottom->SetHeight(m_dBottom);
    RefreshGuides(plan);
}

void CGuidesPropertiesDialog::OnCommand(UINT nID)
{
    if (nID == IDC_GUIDE_APPLY) {
        ApplyHeights();
        // Set before UpdateData, so that the exchange turns Apply off.
        m_bApplied = TRUE;
        UpdateData(TRUE);
        return;
    }
    CDialog::OnCommand(nID);
}

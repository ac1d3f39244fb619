/*
 * Builds a two-line form in code and moves its texts to and from the public members by control id.
 * The ids given in the constructor are what DoDataExchange uses to find the edits, so the two must
 * stay in step.
 */
#include "doc/LinkShortcutDialog.h"

#include "platform/DataExchange.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

CLinkShortcutDialog::CLinkShortcutDialog(QWidget* pParent) : CDialog(IDD_LINK_SHORTCUT, pParent)
{
    setWindowTitle(QStringLiteral("Link Internet Shortcut"));
    auto* url = new QLineEdit(this);
    SetDlgCtrlID(url, IDC_LINK_URL);
    url->setMinimumWidth(320);
    auto* description = new QLineEdit(this);
    SetDlgCtrlID(description, IDC_LINK_DESCRIPTION);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&URL:"), url);
    form->addRow(QStringLiteral("&Description:"), description);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // The buttons are added by text and role, so each is tied to its command id here.
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    // There is no help content.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CLinkShortcutDialog::DoDataExchange(CDataExchange* pDX)
{
    // The same calls serve both directions, filling the edits and reading them back; pDX decides
    // which. Both texts share the limit of 255 characters.
    DDV_MaxChars(pDX, IDC_LINK_URL, kMaxChars);
    DDX_Text(pDX, IDC_LINK_URL, m_strUrl);
    DDV_MaxChars(pDX, IDC_LINK_DESCRIPTION, kMaxChars);
    DDX_Text(pDX, IDC_LINK_DESCRIPTION, m_strDescription);
}

/*
 * Builds the About box in code and fills in its version when it opens. The constructor lays out
 * the widgets and leaves the version label empty, with only a control id. OnInitDialog then finds
 * the label by that id and sets its text.
 */
#include "app/AboutDialog.h"

#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

const char* GetProgramVersion()
{
    return VIREON_VERSION;
}

CAboutDialog::CAboutDialog(QWidget* pParent) : CDialog(IDD_ABOUTBOX, pParent)
{
    setWindowTitle(QStringLiteral("About Vireon"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap::fromImage(LoadBitmapResource(IDR_MAINFRAME)));
    icon->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* version = new QLabel(this);
    version->setTextFormat(Qt::PlainText);
    SetDlgCtrlID(version, IDC_ABOUT_VERSION);
    auto* notice = new QLabel(LoadString(IDS_MAKER_NOTICE), this);
    notice->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    BindButton(ok, IDOK);

    auto* layout = new QGridLayout(this);
    // The icon spans both text rows, so the version and the notice stand one above the other
    // beside it.
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(version, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setHorizontalSpacing(16);
}

BOOL CAboutDialog::OnInitDialog()
{
    QString text;
    AfxFormatString1(text, IDS_ABOUT_VERSION, QString::fromUtf8(GetProgramVersion()));
    // A missing label, or a control of another class, is skipped.
    if (auto* version = qobject_cast<QLabel*>(GetDlgItem(IDC_ABOUT_VERSION)))
        version->setText(text);
    return CDialog::OnInitDialog();
}

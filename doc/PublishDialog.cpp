/*
 * Lets the user choose where a scene is published and keeps a subfolder named after the scene at
 * the end of the location. The settings travel through statics: LoadPublishSettings fills them,
 * the constructor copies the folder and the one-folder option into members, OnOK writes these
 * back, and SavePublishSettings stores them. SetSceneName has to be called before DoModal, because
 * OnInitDialog derives the first subfolder from the name. After that, m_strSceneFolder remembers
 * which subfolder was last put in, so that it can be replaced or stripped.
 */
#include "doc/PublishDialog.h"

#include "platform/DataExchange.h"
#include "platform/FolderDialog.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "platform/base/ProgramDir.h"
#include "res/resource.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kWebPost = "WebPost";

} // namespace

QString CPublishDialog::s_strPublishPath;
int CPublishDialog::s_nPublishInOneFolder = 0;
QString CPublishDialog::s_strPostUrl;
QString CPublishDialog::s_strPostUser;

void AppendPathPart(QString& path, const QString& part)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += part;
}

void LoadPublishSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    CPublishDialog::s_strPublishPath = app->GetProfileString(kGeneral, "PublishPath");
    // An empty stored path counts as unset, so clearing the publish folder brings this default
    // back at the next load.
    if (CPublishDialog::s_strPublishPath.isEmpty())
        CPublishDialog::s_strPublishPath = QString::fromStdString(GetProgramDir()) + QStringLiteral("Publish");
    CPublishDialog::s_nPublishInOneFolder = app->GetProfileInt(kGeneral, "PublishInOneFolder", 0);
    CPublishDialog::s_strPostUrl = app->GetProfileString(kWebPost, "URL");
    CPublishDialog::s_strPostUser = app->GetProfileString(kWebPost, "User");
}

void SavePublishSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    app->WriteProfileString(kGeneral, "PublishPath", CPublishDialog::s_strPublishPath);
    app->WriteProfileInt(kGeneral, "PublishInOneFolder", CPublishDialog::s_nPublishInOneFolder);
    app->WriteProfileString(kWebPost, "URL", CPublishDialog::s_strPostUrl);
    app->WriteProfileString(kWebPost, "User", CPublishDialog::s_strPostUser);
}

CPublishDialog::CPublishDialog(QWidget* pParent)
    : CDialog(IDD_PUBLISH, pParent), m_strLocation(s_strPublishPath), m_bOneFolder(s_nPublishInOneFolder != 0)
{
    setWindowTitle(QStringLiteral("Publish"));
    auto* name = new QLineEdit(this);
    SetDlgCtrlID(name, IDC_PUBLISH_NAME);
    auto* location = new QLineEdit(this);
    SetDlgCtrlID(location, IDC_PUBLISH_LOCATION);
    location->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    BindButton(browse, IDC_PUBLISH_BROWSE);
    auto* oneFolder = new QCheckBox(QStringLiteral("&Put all resources in one folder"), this);
    SetDlgCtrlID(oneFolder, IDC_PUBLISH_ONE_FOLDER);
    auto* compress = new QCheckBox(QStringLiteral("&Compress VRML file"), this);
    SetDlgCtrlID(compress, IDC_PUBLISH_COMPRESS);

    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(location);
    locationRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Scene &name:"), name);
    auto* locationLabel = new QLabel(QStringLiteral("&Location:"), this);
    // The row's field is a layout, not a widget, so the form cannot link the label by itself;
    // without the buddy, the label's shortcut key would not reach the edit.
    locationLabel->setBuddy(location);
    form->addRow(locationLabel, locationRow);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    BindButton(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), IDCANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(oneFolder);
    layout->addWidget(compress);
    layout->addWidget(buttons);

    // Only the user's edits: UpdateData's own writes come through setText, not textEdited.
    connect(name, &QLineEdit::textEdited, this, [this] { OnNameEdited(); });
}

void CPublishDialog::SetSceneName(const QString& path)
{
    m_strSceneName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// With the location "/pub" and the name "house.wrl", the first call gives "/pub/house". Changing
// the name to "houses.wrl" then gives "/pub/houses". If the user has meanwhile typed "/other", the
// old subfolder is not found and the new one is appended: "/other/houses". An emptied name leaves
// "/pub/", and the next letter is appended to that.
void CPublishDialog::UpdateLocationFromName()
{
    const QString oldFolder = m_strSceneFolder;
    const qsizetype dot = m_strSceneName.indexOf(QLatin1Char('.'));
    m_strSceneFolder = dot < 0 ? m_strSceneName : m_strSceneName.left(dot);
    if (oldFolder.isEmpty()) {
        AppendPathPart(m_strLocation, m_strSceneFolder);
        return;
    }
    // The slash is part of the comparison so that a whole path part must match: "/pub/greenhouse"
    // does not end with the subfolder "house". A location that is nothing but the subfolder has no
    // slash and is tested separately.
    const bool endsWithFolder = m_strLocation.size() > oldFolder.size() &&
                                m_strLocation.endsWith(QLatin1Char('/') + oldFolder, Qt::CaseSensitive);
    if (endsWithFolder || m_strLocation == oldFolder)
        m_strLocation = m_strLocation.left(m_strLocation.size() - oldFolder.size()) + m_strSceneFolder;
    else
        AppendPathPart(m_strLocation, m_strSceneFolder);
}

BOOL CPublishDialog::OnInitDialog()
{
    // Must come before the base class, so that the location already has its subfolder when the
    // controls are first filled.
    UpdateLocationFromName();
    return CDialog::OnInitDialog();
}

void CPublishDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_PUBLISH_NAME, m_strSceneName);
    DDX_Text(pDX, IDC_PUBLISH_LOCATION, m_strLocation);
    DDX_Check(pDX, IDC_PUBLISH_ONE_FOLDER, m_bOneFolder);
    DDX_Check(pDX, IDC_PUBLISH_COMPRESS, m_bCompress);
}

void CPublishDialog::OnNameEdited()
{
    // All the fields are read, not just the name, so that a location typed by hand is kept when
    // the members are written back.
    UpdateData(TRUE);
    UpdateLocationFromName();
    auto* name = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PUBLISH_NAME));
    // Writing the text back moves the cursor to the end, which would disturb typing in the middle
    // of the name, so its position is saved and restored.
    const int cursor = name ? name->cursorPosition() : 0;
    UpdateData(FALSE);
    if (name)
        name->setCursorPosition(cursor);
}

void CPublishDialog::OnCommand(UINT nID)
{
    if (nID == IDC_PUBLISH_BROWSE)
        OnBrowse();
    else
        CDialog::OnCommand(nID);
}

void CPublishDialog::OnBrowse()
{
    // Takes in what has been typed so far, so the folder dialog starts from the current location
    // and the later write-back loses no edits.
    UpdateData(TRUE);
    CFolderDialog dialog(m_strLocation, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_strLocation = dialog.m_strFolder;
    // The chosen folder replaces the whole location and the subfolder is added again: "/srv"
    // becomes "/srv/house".
    AppendPathPart(m_strLocation, m_strSceneFolder);
    UpdateData(FALSE);
}

void CPublishDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
    // The subfolder is stripped before remembering, so "/pub/house" is kept as "/pub" (10 - 5 - 1
    // = 4 characters). Otherwise the next scene would be proposed inside this one's folder. A
    // location that does not end with the subfolder is remembered as it is.
    QString remembered = m_strLocation;
    if (!m_strSceneFolder.isEmpty() && m_strLocation.endsWith(QLatin1Char('/') + m_strSceneFolder, Qt::CaseSensitive))
        remembered = m_strLocation.left(m_strLocation.size() - m_strSceneFolder.size() - 1);
    else if (m_strLocation == m_strSceneFolder)
        remembered.clear();
    s_strPublishPath = remembered;
    s_nPublishInOneFolder = m_bOneFolder ? 1 : 0;
}

/*
 * Walks the user through four pages that take a web address and login, show the files to go,
 * upload them and report the outcome. OnNext moves from the address to the file list and then
 * calls StartPost, which runs WpUpload on a worker thread. The worker touches no widget: CListener
 * and the end of the thread post messages, and event() handles these on the window's own thread.
 * The ended message leads to OnPostEnded, which joins the thread before reading m_upload, so that
 * result needs no lock. A joinable m_worker is what counts as posting, and OnCancel does not close
 * the dialog while it is.
 */
#include "app/PostWizard.h"

#include "doc/PublishDialog.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The static makes the registration happen once, at the first call, and C++ guards that
// initialisation whichever thread comes first. The number is known only at run time, so event()
// compares with if rather than switch.
UINT EntryMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_POST_ENTRY");
    return message;
}

UINT BytesMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_POST_BYTES");
    return message;
}

UINT EndedMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_POST_ENDED");
    return message;
}

// Sizes from 1024 up are rounded up to whole KB, so a file never shows less than it takes: 1024
// gives 1 KB and 1025 gives (1025 + 1023) / 1024 = 2 KB.
QString SizeText(uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

QPushButton* AddButton(CDialog* dialog, QHBoxLayout* row, const QString& text, UINT nID)
{
    auto* button = new QPushButton(text, dialog);
    dialog->BindButton(button, nID);
    row->addWidget(button);
    return button;
}

} // namespace

// Tells the dialog from the worker thread, by posted messages only.
class CPostWizard::CListener : public IWpUploadListener {
public:
    explicit CListener(CPostWizard* wizard) : m_pWizard(wizard) {}
    void OnEntry(size_t index, const WpEntry&) override
    {
        // Only the index crosses to the window's thread; event() looks the path up in m_entries,
        // which holds the same entries in the same order as the worker's copy.
        PostMessage(m_pWizard, EntryMessage(), static_cast<WPARAM>(index), 0);
    }
    void OnBytes(uint64_t, uint64_t totalBytes) override
    {
        PostMessage(m_pWizard, BytesMessage(), 0, static_cast<LPARAM>(totalBytes));
    }

private:
    CPostWizard* m_pWizard;
};

CPostWizard::CPostWizard(const std::vector<std::string>& folders, QWidget* pParent)
    : CDialog(IDD_POST_WIZARD, pParent), m_folders(folders), m_pPages(new QStackedWidget(this)),
      m_pUrl(new QLineEdit(this)), m_pUser(new QLineEdit(this)), m_pPassword(new QLineEdit(this)),
      m_pFiles(new QTreeWidget(this)), m_pTotal(new QLabel(this)), m_pFile(new QLabel(this)),
      m_pProgress(new QProgressBar(this)), m_pOutcome(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Post To Web"));
    SetDlgCtrlID(m_pUrl, IDC_POST_URL);
    SetDlgCtrlID(m_pUser, IDC_POST_USER);
    SetDlgCtrlID(m_pPassword, IDC_POST_PASSWORD);
    SetDlgCtrlID(m_pFiles, IDC_POST_FILES);
    SetDlgCtrlID(m_pTotal, IDC_POST_TOTAL);
    SetDlgCtrlID(m_pFile, IDC_POST_FILE);
    SetDlgCtrlID(m_pProgress, IDC_POST_PROGRESS);
    SetDlgCtrlID(m_pOutcome, IDC_POST_RESULT);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pUrl->setMinimumWidth(360);
    m_pUrl->setPlaceholderText(QStringLiteral("https://server/folder/"));

    auto* site = new QWidget(this);
    auto* siteForm = new QFormLayout(site);
    siteForm->addRow(new QLabel(QStringLiteral("Where should the scene be posted?"), site));
    siteForm->addRow(QStringLiteral("&Address:"), m_pUrl);
    siteForm->addRow(QStringLiteral("&User name:"), m_pUser);
    siteForm->addRow(QStringLiteral("&Password:"), m_pPassword);

    auto* files = new QWidget(this);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(new QLabel(QStringLiteral("These files will be sent:"), files));
    m_pFiles->setRootIsDecorated(false);
    m_pFiles->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Size")});
    m_pFiles->setMinimumHeight(180);
    filesLayout->addWidget(m_pFiles);
    filesLayout->addWidget(m_pTotal);

    auto* progress = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(new QLabel(QStringLiteral("Sending:"), progress));
    progressLayout->addWidget(m_pFile);
    progressLayout->addWidget(m_pProgress);
    progressLayout->addStretch();

    auto* result = new QWidget(this);
    auto* resultLayout = new QVBoxLayout(result);
    m_pOutcome->setWordWrap(true);
    resultLayout->addWidget(m_pOutcome);
    resultLayout->addStretch();

    // ShowPage() and GetPage() use the EPage values as stack positions, so the pages must be added
    // in the enum's order.
    m_pPages->addWidget(site);
    m_pPages->addWidget(files);
    m_pPages->addWidget(progress);
    m_pPages->addWidget(result);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBack = AddButton(this, buttons, QStringLiteral("< &Back"), IDC_POST_BACK);
    m_pNext = AddButton(this, buttons, QStringLiteral("&Next >"), IDC_POST_NEXT);
    m_pFinish = AddButton(this, buttons, QStringLiteral("Finish"), IDOK);
    m_pCancel = AddButton(this, buttons, QStringLiteral("Cancel"), IDCANCEL);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPages);
    layout->addLayout(buttons);
}

// Destroying a joinable std::thread terminates the program, and the worker uses this object's
// members until it finishes, so the destructor asks it to stop and waits.
CPostWizard::~CPostWizard()
{
    if (m_worker.joinable()) {
        m_bCancel = true;
        m_worker.join();
    }
}

BOOL CPostWizard::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pUrl->setText(CPublishDialog::s_strPostUrl);
    m_pUser->setText(CPublishDialog::s_strPostUser);
    m_pPassword->clear();
    ShowPage(kSitePage);
    return TRUE;
}

int CPostWizard::GetPage() const
{
    return m_pPages->currentIndex();
}

// Sets the state of all four buttons for the page. The progress page leaves only Cancel enabled,
// which keeps a second StartPost from beginning while a worker exists; the files page alone allows
// Back and renames Next to Post.
void CPostWizard::ShowPage(int page)
{
    m_pPages->setCurrentIndex(page);
    m_pBack->setEnabled(page == kFilesPage);
    m_pNext->setEnabled(page == kSitePage || page == kFilesPage);
    m_pNext->setText(page == kFilesPage ? QStringLiteral("&Post") : QStringLiteral("&Next >"));
    m_pNext->setDefault(page == kSitePage || page == kFilesPage);
    m_pFinish->setEnabled(page == kResultPage);
    m_pFinish->setDefault(page == kResultPage);
    m_pCancel->setEnabled(page != kResultPage);
    if (page == kSitePage)
        m_pUrl->setFocus();
}

void CPostWizard::OnCommand(UINT nID)
{
    if (nID == IDC_POST_NEXT)
        OnNext();
    else if (nID == IDC_POST_BACK)
        OnBack();
    else
        CDialog::OnCommand(nID);
}

void CPostWizard::OnNext()
{
    if (GetPage() == kSitePage) {
        const std::string problem = WpCheckSiteUrl(m_pUrl->text().trimmed().toStdString());
        if (!problem.empty()) {
            AfxMessageBox(QString::fromStdString(problem), MB_OK | MB_ICONEXCLAMATION);
            m_pUrl->setFocus();
            return;
        }
        int32_t listed = kWpNothingToPost;
        // The tree, total and count are rebuilt on each pass through here, so going Back and then
        // Next does not add the rows twice.
        m_entries = WpListEntries(m_folders, listed);
        m_pFiles->clear();
        m_nTotalBytes = 0;
        int count = 0;
        for (const WpEntry& entry : m_entries) {
            // Folders stay in m_entries, because the upload gets the whole list and its progress
            // indices refer to it, but they are neither shown nor counted. With one folder and two
            // files of 500 and 700 bytes the label reads "2 files, 2 KB in all".
            if (entry.isFolder)
                continue;
            new QTreeWidgetItem(m_pFiles, {QString::fromStdString(entry.remotePath), SizeText(entry.size)});
            m_nTotalBytes += entry.size;
            ++count;
        }
        m_pFiles->header()->resizeSection(0, 300);
        m_pTotal->setText(QStringLiteral("%1 files, %2 in all").arg(count).arg(SizeText(m_nTotalBytes)));
        ShowPage(kFilesPage);
    } else if (GetPage() == kFilesPage) {
        StartPost();
    }
}

void CPostWizard::OnBack()
{
    if (GetPage() == kFilesPage)
        ShowPage(kSitePage);
}

void CPostWizard::StartPost()
{
    WpSite site;
    site.url = m_pUrl->text().trimmed().toStdString();
    site.user = m_pUser->text().toStdString();
    site.password = m_pPassword->text().toStdString();
    CPublishDialog::s_strPostUrl = m_pUrl->text().trimmed();
    CPublishDialog::s_strPostUser = m_pUser->text();
    m_bCancel = false;
    m_pProgress->setRange(0, 1000);
    m_pProgress->setValue(0);
    m_pFile->clear();
    ShowPage(kProgressPage);
    // The thread owns copies of the login and the entry list, so it reads no widget. The lambda is
    // mutable because it overwrites its captured password afterwards. m_upload is written before
    // the ended message is posted, and the window reads it only after that.
    m_worker = std::thread([this, site = std::move(site), entries = m_entries]() mutable {
        CListener listener(this);
        m_upload = WpUpload(site, entries, m_bCancel, &listener);
        // The password leaves memory with the site when the thread ends.
        std::fill(site.password.begin(), site.password.end(), '\0');
        PostMessage(this, EndedMessage());
    });
}

// The join makes m_upload complete and visible to this thread and turns IsPosting() false, so
// Cancel and Finish can close the dialog from now on.
void CPostWizard::OnPostEnded()
{
    if (m_worker.joinable())
        m_worker.join();
    m_pPassword->clear();
    m_nResult = m_upload.code;
    QString text;
    switch (m_upload.code) {
    case kWpPosted:
        text = QStringLiteral("%1 files were posted.").arg(m_upload.posted);
        break;
    case kWpCancelled:
        text = QStringLiteral("Posting was cancelled.");
        break;
    case kWpSiteFailed:
        text = QStringLiteral("The site could not be reached or refused the login:\n%1")
                   .arg(QString::fromStdString(m_upload.message));
        break;
    default:
        text = QStringLiteral("The file %1 could not be sent:\n%2")
                   .arg(QString::fromStdString(m_upload.failedPath), QString::fromStdString(m_upload.message));
        break;
    }
    m_pOutcome->setText(text);
    m_pProgress->setValue(m_pProgress->maximum());
    ShowPage(kResultPage);
}

bool CPostWizard::event(QEvent* event)
{
    const auto type = static_cast<UINT>(event->type());
    if (type == EntryMessage()) {
        const auto index = static_cast<size_t>(static_cast<CMessageEvent*>(event)->wParam);
        if (index < m_entries.size())
            m_pFile->setText(QString::fromStdString(m_entries[index].remotePath));
        return true;
    }
    if (type == BytesMessage()) {
        const auto sent = static_cast<uint64_t>(static_cast<CMessageEvent*>(event)->lParam);
        // Scales to the bar's range of 0 to 1000: 1024 of 4096 bytes gives 1024 * 1000 / 4096 =
        // 250. The cap at m_nTotalBytes keeps the value from passing 1000, and a list without
        // bytes skips a division by zero.
        if (m_nTotalBytes > 0)
            m_pProgress->setValue(static_cast<int>(std::min<uint64_t>(sent, m_nTotalBytes) * 1000 / m_nTotalBytes));
        return true;
    }
    if (type == EndedMessage()) {
        OnPostEnded();
        return true;
    }
    return CDialog::event(event);
}

void CPostWizard::OnOK()
{
    // Finish, once the post ended.
    if (GetPage() == kResultPage)
        EndDialog(IDOK);
}

void CPostWizard::OnCancel()
{
    // While the upload runs, Cancel only asks it to stop; the dialog stays until it ended.
    if (IsPosting()) {
        m_bCancel = true;
        m_pCancel->setEnabled(false);
        return;
    }
    // The post is over, so leaving by Cancel counts the same as Finish, and m_nResult keeps the
    // upload's code.
    if (GetPage() == kResultPage) {
        EndDialog(IDOK);
        return;
    }
    m_pPassword->clear();
    m_nResult = kWpCancelled;
    EndDialog(IDCANCEL);
}

// DoModal's return value is not used: GetResult() tells more, and stays at kWpCancelled when the
// user leaves before a post ended.
int32_t CPostWizardService::Run(void* owner, const std::vector<std::string>& folders)
{
    CPostWizard wizard(folders, static_cast<QWidget*>(owner));
    wizard.DoModal();
    return wizard.GetResult();
}

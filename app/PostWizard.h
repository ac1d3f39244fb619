#pragma once

#include "libs/webpost/WebPost.h"
#include "platform/Dialog.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// "Post To Web": asks for the site (address, user name, password), lists the files that will
// leave the machine with their total size, uploads them on a worker thread with a progress bar
// and Cancel, and tells the outcome. The address and user name are remembered; the password is
// asked every time and kept only while the post runs.
class CPostWizard : public CDialog {
public:
    enum EPage { kSitePage = 0, kFilesPage = 1, kProgressPage = 2, kResultPage = 3 };

    CPostWizard(const std::vector<std::string>& folders, QWidget* pParent = nullptr);
    ~CPostWizard() override;

    BOOL OnInitDialog() override;
    void OnCommand(UINT nID) override;
    void OnOK() override;
    void OnCancel() override;

    int GetPage() const;
    bool IsPosting() const { return m_worker.joinable(); }
    // The outcome: one of the poster's results (cancelled until a post ended).
    int32_t GetResult() const { return m_nResult; }
    const std::vector<WpEntry>& GetEntries() const { return m_entries; }

protected:
    bool event(QEvent* event) override;

private:
    class CListener;

    void ShowPage(int page);
    void OnNext();
    void OnBack();
    void StartPost();
    void OnPostEnded();

    std::vector<std::string> m_folders;
    std::vector<WpEntry> m_entries;
    uint64_t m_nTotalBytes = 0;
    int32_t m_nResult = kWpCancelled;
    WpUploadResult m_upload;

    QStackedWidget* m_pPages;
    QLineEdit* m_pUrl;
    QLineEdit* m_pUser;
    QLineEdit* m_pPassword;
    QTreeWidget* m_pFiles;
    QLabel* m_pTotal;
    QLabel* m_pFile;
    QProgressBar* m_pProgress;
    QLabel* m_pOutcome;
    QPushButton* m_pBack;
    QPushButton* m_pNext;
    QPushButton* m_pFinish;
    QPushButton* m_pCancel;

    std::atomic<bool> m_bCancel{false};
    std::thread m_worker;
};

// The wizard the poster runs; the program installs it at start-up.
class CPostWizardService : public IWpWizard {
public:
    int32_t Run(void* owner, const std::vector<std::string>& folders) override;
};

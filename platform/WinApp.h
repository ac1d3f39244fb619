#pragma once

#include "platform/CmdTarget.h"
#include "platform/WinTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class CCommandLineInfo;
class CDocManager;
class CDocument;
class CIdleDriver;
class CProfile;
class CRecentFileList;
class CSingleDocTemplate;
class QEvent;
class QObject;
class QWidget;

// The application object: title, main window, settings profile, idle processing and the run
// of the program. One exists at a time; it needs the Qt application object for Run and for
// idle processing.
class CWinApp : public CCmdTarget {
public:
    // The title is string AFX_IDS_APP_TITLE unless one is given.
    explicit CWinApp(const QString& appName = QString());
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // InitInstance, then the event loop, then ExitInstance; returns ExitInstance's result.
    // When InitInstance fails the event loop is skipped.
    virtual int Run();
    virtual BOOL InitInstance();
    // Returns the event loop's exit code.
    virtual int ExitInstance();

    // One idle pass. For lCount <= 0 it refreshes the command states of the main window's
    // bars and panes (sends the idle-update message to the main window and its descendants)
    // and asks for more; for lCount >= 1 it has nothing to do and returns FALSE.
    virtual BOOL OnIdle(LONG lCount);
    // Whether an event restarts idle processing at count 0: user input (keys, mouse buttons,
    // the wheel, a mouse move to a new position), window activation, show and close, and posted
    // messages that are not private.
    virtual BOOL IsIdleMessage(QObject* receiver, QEvent* event);

    // Parses the application's arguments (after Qt took its own) into info.
    void ParseCommandLine(CCommandLineInfo& info);
    // The arguments after the program name (tests give their own).
    virtual QStringList GetCommandLineArguments() const;
    // A new document, or the file named on the command line. FALSE when it failed.
    BOOL ProcessShellCommand(CCommandLineInfo& info);

    // Documents. The document manager is made on first use unless one was installed.
    CDocManager* GetDocManager();
    void SetDocManager(std::unique_ptr<CDocManager> pDocManager);
    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate);
    // File > New.
    void OnFileNew();
    // Opens path (made absolute) through the document manager; a success puts it at the top
    // of the recent files. Null when the open failed or was cancelled.
    virtual CDocument* OpenDocumentFile(const QString& path);
    BOOL SaveAllModified();
    void CloseAllDocuments();

    // The recent-file list (section "Recent File List", keys "File1"...), read from the
    // profile; nMaxMRU 0 keeps no list.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(const QString& path);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
    // The recent file behind command nID (ID_FILE_MRU_FILE1 + index): opened, and removed from
    // the list when the open fails.
    BOOL OnOpenRecentFile(UINT nID);

    // The main window's first show marks it shown (show command -1).
    virtual void OnMainWindowShown();
    // The main window is being destroyed: it is forgotten and the event loop ends.
    virtual void OnMainWindowDestroyed();

    // Selects the profile file $XDG_CONFIG_HOME/<key>/<title>.ini.
    void SetRegistryKey(const QString& key);
    QString GetProfileFilePath() const;

    // Profile values. Between OpenProfile and CloseProfile they use the file as it was read
    // at OpenProfile; otherwise each call opens the file for itself. Without a registry key
    // reads give the default and writes fail.
    int GetProfileInt(const char* section, const char* entry, int nDefault);
    QString GetProfileString(const char* section, const char* entry, const QString& strDefault = QString());
    BOOL GetProfileBinary(const char* section, const char* entry, QByteArray& out);
    BOOL WriteProfileInt(const char* section, const char* entry, int nValue);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    BOOL WriteProfileString(const char* section, const char* entry, const QString& value);
    BOOL WriteProfileBinary(const char* section, const char* entry, const QByteArray& value);

    // Reads the profile file now and keeps it open; CloseProfile writes it and lets it go.
    void OpenProfile();
    BOOL CloseProfile();
    // The profile kept open between OpenProfile and CloseProfile, null otherwise.
    CProfile* GetOpenProfile() const { return m_pProfile.get(); }

    CIdleDriver& GetIdleDriver();

    QString m_pszAppName;
    QString m_strRegistryKey;
    QWidget* m_pMainWnd = nullptr;
    // The show command; the shell sets it to -1 once the main window has been shown.
    int m_nCmdShow = SW_SHOWNORMAL;

protected:
    int m_nExitCode = 0;
    // Set while Run's event loop runs.
    BOOL m_bInEventLoop = FALSE;
    std::unique_ptr<CDocManager> m_pDocManager;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;

private:
    template <class Fn> auto WithProfile(Fn fn);

    std::unique_ptr<CProfile> m_pProfile;
    std::unique_ptr<CIdleDriver> m_pIdleDriver;
};

// The application object, null when there is none.
CWinApp* AfxGetApp();
// The application's main window, null when there is none.
QWidget* AfxGetMainWnd();

// The message the idle pass sends to the main window and its descendants so that bars and
// panes update their command states.
UINT GetIdleUpdateMessage();

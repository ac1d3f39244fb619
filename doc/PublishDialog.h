#pragma once

#include "platform/Dialog.h"

#include <QtCore/QString>

// Appends part to path, with a "/" between them when path is not empty and does not end with
// one.
void AppendPathPart(QString& path, const QString& part);

// The publish settings of section "General" ("PublishPath", "PublishInOneFolder") and the last
// site posted to, section "WebPost" ("URL", "User"); loaded and saved last with the document's
// settings.
void LoadPublishSettings();
void SavePublishSettings();

// "Publish": the scene file's name, the folder it goes into, and two options. The folder is
// proposed as the remembered publish folder plus a subfolder named after the scene, and that
// subfolder follows the name while the user types it. OK remembers the publish folder (without
// the scene's subfolder) and the one-folder option.
class CPublishDialog : public CDialog {
public:
    static QString s_strPublishPath;
    static int s_nPublishInOneFolder;
    // The last site posted to: its address and user name (never the password).
    static QString s_strPostUrl;
    static QString s_strPostUser;

    explicit CPublishDialog(QWidget* pParent = nullptr);

    // The scene name becomes the part of path after its last "/" (all of it without one).
    void SetSceneName(const QString& path);
    QString GetSceneName() const { return m_strSceneName; }
    QString GetLocation() const { return m_strLocation; }
    // The subfolder follows the scene name (see the class comment); exact comparisons.
    void UpdateLocationFromName();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCommand(UINT nID) override;

    QString m_strSceneName;
    QString m_strLocation;
    BOOL m_bOneFolder = FALSE;
    BOOL m_bCompress = FALSE;
    QString m_strSceneFolder;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnNameEdited();
    void OnBrowse();
};

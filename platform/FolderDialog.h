#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;

// "Choose Folder": the user walks to a folder and OK returns the folder shown. Box 2000 shows
// the open folder (read-only: what is typed is never read); list 1121 shows its subfolders
// (hidden ones are not listed) and "..", opened by a double click or Return; list 1137 offers
// "/", the home folder and the mounted volumes. DoModal runs through the prompt service as a
// folder prompt (the initial folder in, the chosen one out), so tests script it.
class CFolderDialog : public QDialog {
public:
    // An empty initial folder starts in the current directory; one that does not exist in its
    // nearest existing ancestor, else the current directory.
    explicit CFolderDialog(const QString& initial = QString(), QWidget* pParent = nullptr);

    // IDOK (the chosen folder is then in m_strFolder) or IDCANCEL (m_strFolder unchanged: the
    // initial folder, or the current directory for an empty one).
    int DoModal();

    // The dialog's own window, as the prompt service shows it: IDOK or IDCANCEL.
    int RunWindow();
    // Opens a folder in the dialog: the box and the folder list show it.
    void OpenFolder(const QString& folder);
    const QString& GetOpenFolder() const { return m_strOpen; }

    // The folder to start in for an initial folder (see the constructor).
    static QString StartFolder(const QString& initial);

    QString m_strFolder;

private:
    void FillPlaces();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString m_strOpen;
    QLineEdit* m_pBox;
    QListWidget* m_pFolders;
    QComboBox* m_pPlaces;
};

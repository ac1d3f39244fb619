#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class CCmdUI;
class CWinApp;

// The recent-file list of the File menu: at most nSize paths, the newest first, kept in the
// profile under one section with the keys "File1", "File2" and so on.
class CRecentFileList {
public:
    CRecentFileList(UINT nStartID, const char* section, const char* entryFormat, int nSize);

    // Puts path at the top; a path already listed (compared exactly) moves there. Empty
    // paths are not listed.
    void Add(const QString& path);
    void Remove(int nIndex);
    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    const QString& operator[](int nIndex) const { return m_paths[nIndex]; }

    void ReadList(CWinApp& app);
    // Writes every slot: the listed paths, and empty values for the slots beyond them.
    void WriteList(CWinApp& app) const;

    // Rebuilds the menu items from the first item's place: "&1 name" ... with the full path as
    // status tip, or the first item disabled with its own text while the list is empty. The
    // items of the later entries are kept (hidden when unused) so that a menu update going over
    // the menu's items never meets a deleted one.
    void UpdateMenu(CCmdUI* pCmdUI) const;

    // The menu text of entry nIndex: "&<n> <file name>".
    QString GetDisplayName(int nIndex) const;

private:
    UINT m_nStartID;
    QString m_strSection;
    QString m_strEntryFormat;
    int m_nSize;
    QStringList m_paths;
    mutable QString m_strOriginal;
};

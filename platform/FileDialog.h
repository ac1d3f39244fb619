#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class QWidget;

// One filter of the program's filter form "Text|patterns|Text|patterns||" ("*.wrl;*.k4t").
struct CFileFilter {
    QString text;
    QStringList patterns;
};

// Splits a filter string into its filters; a trailing "||" ends it, an unpaired text is dropped.
std::vector<CFileFilter> ParseFileFilter(const QString& filter);

// A pattern that matches regardless of letter case ("*.wrl" -> "*.[wW][rR][lL]"), because the
// files were often written on Windows. "*.*" becomes "*", since a Linux file name need not
// contain a dot.
QString ConvertFilePattern(const QString& pattern);

// The Qt name filters of a filter string: the text, then the converted patterns separated by
// blanks in parentheses.
QStringList ConvertFileFilter(const QString& filter);

// An open or save dialog through the prompt service.
class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, const QString& defaultExt = QString(), const QString& fileName = QString(),
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const QString& filter = QString(),
                QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();

    QString GetPathName() const { return m_strPathName; }
    // The name after the last "/".
    QString GetFileName() const;
    // The name without its extension.
    QString GetFileTitle() const;
    // The extension without the dot.
    QString GetFileExt() const;

    struct {
        DWORD Flags = 0;
        DWORD nFilterIndex = 1;  // in: the preselected filter; out: the chosen one (from 1)
        QString lpstrTitle;
    } m_ofn;

private:
    BOOL m_bOpenFileDialog;
    QString m_strDefaultExt;
    QString m_strFileName;
    QString m_strFilter;
    QString m_strPathName;
};

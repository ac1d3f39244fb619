#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// What the command line asks for: a new scene or the file to open, and the splash switch.
class CCommandLineInfo {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
    };

    virtual ~CCommandLineInfo() = default;

    // One parameter: a flag without its "-", "--" or "/" prefix, or a file name. The first
    // file name is the file to open; later ones are ignored, and so are flags (the framework's
    // print, DDE and automation switches have no use here).
    virtual void ParseParam(const QString& param, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
};

// Feeds args (the parameters after the program name, once Qt has taken its own options) to
// info.ParseParam. A parameter starting with "-" or "--" is a flag. A "/" starts an absolute
// path, except "/NOLOGO" in any case, which is the switch when no file of that name exists
// (fileExists answers that). Empty parameters are skipped.
void ParseCommandLine(CCommandLineInfo& info, const QStringList& args,
                      const std::function<bool(const QString&)>& fileExists);

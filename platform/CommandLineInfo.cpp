/*
 * Sorts the arguments into flags and file names and hands them in order to ParseParam, whose base
 * version keeps just the first file name.
 */
#include "platform/CommandLineInfo.h"

void CCommandLineInfo::ParseParam(const QString& param, BOOL bFlag, BOOL)
{
    if (bFlag || !m_strFileName.isEmpty())
        return;
    m_strFileName = param;
    m_nShellCommand = FileOpen;
}

void ParseCommandLine(CCommandLineInfo& info, const QStringList& args,
                      const std::function<bool(const QString&)>& fileExists)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.isEmpty())
            continue;
        const BOOL last = i + 1 == args.size();
        // The longer prefix is tested first; after the single dash test, "--x" would arrive as the
        // flag "-x".
        if (arg.startsWith(QLatin1String("--")))
            info.ParseParam(arg.mid(2), TRUE, last);
        else if (arg.startsWith(QLatin1Char('-')))
            info.ParseParam(arg.mid(1), TRUE, last);
        else if (arg.compare(QLatin1String("/NOLOGO"), Qt::CaseInsensitive) == 0 && !fileExists(arg))
            info.ParseParam(arg.mid(1), TRUE, last);
        else
            info.ParseParam(arg, FALSE, last);
    }
}

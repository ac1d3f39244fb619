/*
 * Turns the program's filter strings into Qt name filters and runs file dialogs by handing a
 * request to the prompt service. A filter string is first split into text and pattern pairs, then
 * each pattern is rewritten to ignore case. The dialog keeps the chosen path, and its name, title
 * and extension are cut from that path on demand.
 */
#include "platform/FileDialog.h"

#include "platform/Prompt.h"

// "A|*.x;*.y|B|*.*||" splits into six parts; the pairs at 0 and 2 become filters, and the empty
// text at 4 stops the loop.
std::vector<CFileFilter> ParseFileFilter(const QString& filter)
{
    std::vector<CFileFilter> filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;  // the "||" that ends the string
        CFileFilter entry;
        entry.text = parts[i];
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            entry.patterns << pattern.trimmed();
        filters.push_back(std::move(entry));
    }
    return filters;
}

QString ConvertFilePattern(const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        // Characters without case stay as they are, so "*.k4t" becomes "*.[kK]4[tT]".
        if (lower != upper)
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QStringList ConvertFileFilter(const QString& filter)
{
    QStringList out;
    for (const CFileFilter& entry : ParseFileFilter(filter)) {
        QStringList patterns;
        for (const QString& pattern : entry.patterns)
            patterns << ConvertFilePattern(pattern);
        out << entry.text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const QString& defaultExt, const QString& fileName, DWORD flags,
                         const QString& filter, QWidget*)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefaultExt(defaultExt), m_strFileName(fileName), m_strFilter(filter)
{
    m_ofn.Flags = flags;
}

int CFileDialog::DoModal()
{
    // The public m_ofn fields are read only here, so a caller must set title, flags and filter
    // index before this call.
    CPromptRequest request;
    request.kind = m_bOpenFileDialog ? PromptKind::FileOpen : PromptKind::FileSave;
    request.caption = m_ofn.lpstrTitle;
    request.filters = ConvertFileFilter(m_strFilter);
    request.nFilterIndex = static_cast<int>(m_ofn.nFilterIndex);
    request.fileName = m_strFileName;
    request.defaultExt = m_strDefaultExt;
    request.flags = m_ofn.Flags;

    const CPromptAnswer answer = ShowPrompt(request);
    // An OK without a path counts as a cancel, and the earlier path and index stay.
    if (answer.nResult != IDOK || answer.path.isEmpty())
        return IDCANCEL;
    m_strPathName = answer.path;
    if (answer.nFilterIndex >= 1 && answer.nFilterIndex <= request.filters.size())
        m_ofn.nFilterIndex = static_cast<DWORD>(answer.nFilterIndex);
    return IDOK;
}

QString CFileDialog::GetFileName() const
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole string.
    return m_strPathName.mid(m_strPathName.lastIndexOf(QLatin1Char('/')) + 1);
}

QString CFileDialog::GetFileTitle() const
{
    const QString name = GetFileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "a.tar.gz" has title "a.tar" and extension "gz".
    return dot < 0 ? name : name.left(dot);
}

QString CFileDialog::GetFileExt() const
{
    const QString name = GetFileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

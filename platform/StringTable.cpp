/*
 * Parses the string resource once, at the first lookup, into a map by id that every later lookup
 * shares. A single text can serve as both status prompt and tooltip, divided at its first line
 * feed. The formatting functions load a text and fill in its numbered places. A missing id or
 * resource yields empty text and not a failure, so a caller that must tell the two apart needs
 * HasString or the BOOL result of LoadString.
 */
#include "platform/StringTable.h"

#include "res/ResourceFiles.h"

#include <QtCore/QFile>
#include <QtCore/QtGlobal>

#include <charconv>

namespace {

// Reads the quoted text that starts at text[pos] == '"'; false on a missing end quote or an
// unknown escape.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out)
{
    // Steps over the opening quote. On success pos ends just behind the closing one, where
    // ParseLine goes on.
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= text.size())
            return false;
        switch (text[pos++]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default: return false;
        }
    }
    return false;
}

// id is written only on success, but text may hold part of the line after a failure.
bool ParseLine(std::string_view line, UINT& id, std::string& text)
{
    UINT value = 0;
    // from_chars skips no blanks and takes no sign for an unsigned type, so an indented or
    // negative id makes the line malformed, as does one too large for UINT.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end == line.data())
        return false;
    size_t pos = static_cast<size_t>(end - line.data());
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '"')
        return false;
    if (!ReadQuoted(line, pos, text))
        return false;
    // The '\r' is what remains of a CR LF line end. Anything else behind the closing quote rejects
    // the line.
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
        ++pos;
    if (pos != line.size())
        return false;
    id = value;
    return true;
}

const std::map<UINT, QString>& Table()
{
    // A local static is initialized once, even with several threads calling. If the resource can't
    // be opened, the empty table stays for the rest of the run.
    static const std::map<UINT, QString> table = [] {
        InitResourceData();
        QFile file(QString::fromLatin1(kStringTableResource));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("the string table %s is missing", kStringTableResource);
            return std::map<UINT, QString>();
        }
        const QByteArray bytes = file.readAll();
        return ParseStringTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }();
    return table;
}

} // namespace

std::map<UINT, QString> ParseStringTable(std::string_view text)
{
    std::map<UINT, QString> table;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a line feed.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        UINT id = 0;
        std::string value;
        // When an id occurs twice, the later line wins.
        if (ParseLine(line, id, value))
            table[id] = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    }
    return table;
}

BOOL HasString(UINT nID)
{
    return Table().count(nID) != 0 ? TRUE : FALSE;
}

BOOL LoadString(QString& out, UINT nID)
{
    const auto& table = Table();
    const auto found = table.find(nID);
    if (found == table.end()) {
#ifndef NDEBUG
        qWarning("string %u has no text", nID);
#endif
        out.clear();
        return FALSE;
    }
    out = found->second;
    return TRUE;
}

QString LoadString(UINT nID)
{
    QString text;
    LoadString(text, nID);
    return text;
}

QString LoadStatusPrompt(UINT nID)
{
    const QString text = LoadString(nID);
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    return lineFeed < 0 ? text : text.left(lineFeed);
}

QString LoadToolTip(UINT nID)
{
    const QString text = LoadString(nID);
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    // Unlike the prompt, a text without a line feed gives nothing here: "Open" has a prompt but no
    // tooltip.
    return lineFeed < 0 ? QString() : text.mid(lineFeed + 1);
}

QString FormatStrings(const QString& format, const QString* args, int count)
{
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format[i + 1];
            // A single digit is read, so "%12" is the first argument followed by "2".
            if (next >= QLatin1Char('1') && next <= QLatin1Char('9')) {
                const int index = next.digitValue() - 1;
                if (index < count && args != nullptr)
                    out += args[index];
                // The digit is skipped even when its argument is missing, so the place vanishes
                // from the result.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void AfxFormatString1(QString& out, UINT nIDS, const QString& s1)
{
    // out is assigned after the result is complete, so s1 may be the same string as out. A %2 in
    // the text is dropped.
    out = FormatStrings(LoadString(nIDS), &s1, 1);
}

void AfxFormatString2(QString& out, UINT nIDS, const QString& s1, const QString& s2)
{
    const QString args[2] = {s1, s2};
    out = FormatStrings(LoadString(nIDS), args, 2);
}

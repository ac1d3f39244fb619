/*
 * Converts between a SceneSummary and the two optional texts kept in the scene's root. The title
 * has a text of its own; the other text holds a keyword line for each field that is set, followed
 * by the comments. Parsing cuts the keyword lines out, and whatever remains becomes the comments.
 * The two stamping functions parse, change their own fields and compose again, so the other fields
 * carry over; an installed recorder takes the call instead, and the root is then not touched here.
 */
#include "doc/SceneSummary.h"

#include "doc/DocumentHooks.h"
#include "doc/UserInfo.h"
#include "model/GroupNode.h"
#include "platform/base/NumberText.h"

#include <limits>
#include <string_view>

namespace {

constexpr const char* kAuthor = "Author:";
constexpr const char* kCompany = "Company:";
constexpr const char* kVersion = "Version:";
constexpr const char* kLastSaveBy = "LastSaveBy:";
constexpr const char* kEditingTime = "EditingTime:";

// Cuts the keyword line out of text and answers its value; empty (text unchanged) when the
// keyword's first occurrence does not start a line.
std::string CutKeywordLine(std::string& text, std::string_view keyword)
{
    const size_t at = text.find(keyword);
    if (at == std::string::npos || (at != 0 && text[at - 1] != '\n'))
        return {};
    size_t valueStart = at + keyword.size();
    while (valueStart < text.size() && text[valueStart] == ' ')
        ++valueStart;
    const size_t lineFeed = text.find('\n', valueStart);
    size_t valueEnd = lineFeed == std::string::npos ? text.size() : lineFeed;
    if (valueEnd > valueStart && text[valueEnd - 1] == '\r')
        --valueEnd;
    std::string value = text.substr(valueStart, valueEnd - valueStart);
    // The line feed goes too, so the next line moves up to a line start. "Author: Ann\r\nHi" has
    // its value at 8 and its line feed at 12: "Ann" is returned, 13 characters are erased and "Hi"
    // is left.
    text.erase(at, lineFeed == std::string::npos ? std::string::npos : lineFeed + 1 - at);
    return value;
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void AppendKeywordLine(std::string& out, const char* keyword, const QString& value)
{
    if (value.isEmpty())
        return;
    out += keyword;
    out += ' ';
    out += value.toStdString();
    out += "\r\n";
}

} // namespace

SceneSummary ParseSummaryText(const std::string& source)
{
    SceneSummary summary;
    std::string text = source;
    if (!text.empty()) {
        // Each cut works on the text the one before left, so the keyword lines may stand in any
        // order.
        summary.author = FromUtf8(CutKeywordLine(text, kAuthor));
        summary.company = FromUtf8(CutKeywordLine(text, kCompany));
        summary.version = FromUtf8(CutKeywordLine(text, kVersion));
        summary.lastSavedBy = FromUtf8(CutKeywordLine(text, kLastSaveBy));
        const std::string time = CutKeywordLine(text, kEditingTime);
        uint32_t value = 0;
        // The time is taken only when ParseUnsigned's result equals the value's full length;
        // otherwise the field keeps its initial value.
        if (!time.empty() && ParseUnsigned(time, value) == time.size())
            summary.editingTime = value;
    }
    summary.comments = FromUtf8(text);
    return summary;
}

std::string ComposeSummaryText(const SceneSummary& summary)
{
    std::string out;
    AppendKeywordLine(out, kAuthor, summary.author);
    AppendKeywordLine(out, kCompany, summary.company);
    AppendKeywordLine(out, kVersion, summary.version);
    AppendKeywordLine(out, kLastSaveBy, summary.lastSavedBy);
    if (summary.editingTime != 0)
        AppendKeywordLine(out, kEditingTime, QString::number(summary.editingTime));
    out += summary.comments.toStdString();
    // With no comments the last keyword line's ending is dropped: author "Ann" alone gives
    // "Author: Ann", which the parser accepts without a line feed.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)
        out.resize(out.size() - 2);
    return out;
}

SceneSummary ParseSummary(const CRootNode* root)
{
    if (root == nullptr)
        return {};
    const auto& text = root->GetSummaryText();
    SceneSummary summary = ParseSummaryText(text ? *text : std::string());
    if (const auto& title = root->GetTitleText())
        summary.title = FromUtf8(*title);
    return summary;
}

void ComposeSummary(const SceneSummary& summary, CRootNode* root)
{
    if (root == nullptr)
        return;
    if (summary.title.isEmpty())
        root->SetTitleText(std::nullopt);
    else
        root->SetTitleText(summary.title.toStdString());
    const std::string text = ComposeSummaryText(summary);
    // An empty result clears the root's text rather than storing an empty string.
    if (text.empty())
        root->SetSummaryText(std::nullopt);
    else
        root->SetSummaryText(text);
}

uint32_t AddEditingTime(uint32_t total, int64_t elapsedSeconds)
{
    if (elapsedSeconds <= 0)
        return total;
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    // Compares with the room left before adding, so the sum stops at the maximum instead of
    // wrapping. With total 4294967290 the room is 5: 4 seconds give 4294967294, and 5 or more give
    // 4294967295.
    if (static_cast<uint64_t>(elapsedSeconds) >= static_cast<uint64_t>(kMax - total))
        return kMax;
    return total + static_cast<uint32_t>(elapsedSeconds);
}

void StampSummaryOnCreate(CRootNode* root)
{
    if (const auto& recorder = GetDocumentHookRecorders().stampSummaryOnCreate) {
        recorder(root);
        return;
    }
    SceneSummary summary = ParseSummary(root);
    summary.author = g_strUserName;
    summary.company = g_strUserCompany;
    ComposeSummary(summary, root);
}

void StampSummaryOnSave(CRootNode* root, int64_t elapsedSeconds)
{
    if (const auto& recorder = GetDocumentHookRecorders().stampSummaryOnSave) {
        recorder(root, elapsedSeconds);
        return;
    }
    SceneSummary summary = ParseSummary(root);
    summary.lastSavedBy = g_strUserName;
    summary.editingTime = AddEditingTime(summary.editingTime, elapsedSeconds);
    ComposeSummary(summary, root);
}

/*
 * Checks the string table: that the ids in the resource header have text, that chosen texts are
 * exact to the byte, and how texts are split, filled in and parsed. The ids are read from the
 * header's source at run time, so a newly defined string id is covered without changing the tests.
 * The other tests compare loaded texts with literals, or give the formatter and the parser small
 * inputs of their own.
 */
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The string ids that resource.h defines (IDS_, IDP_ and the framework's AFX_IDS_/AFX_IDP_).
std::vector<std::pair<QString, UINT>> StringIdsOfResourceHeader()
{
    // The path is built from a source folder set at compile time, so the source tree must still be
    // there when the test runs.
    QFile header(QStringLiteral(VIREON_SOURCE_DIR "/res/resource.h"));
    EXPECT_TRUE(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    // The multiline option lets ^ and $ match at every line. Only decimal values are taken, and a
    // define with anything but blanks after its number is passed over. The name is captured first
    // and the number second.
    static const QRegularExpression define(QStringLiteral(R"(^#define\s+((?:AFX_)?ID[SP]_\w+)\s+(\d+)\s*$)"),
                                           QRegularExpression::MultilineOption);
    std::vector<std::pair<QString, UINT>> ids;
    for (auto match = define.globalMatch(text); match.hasNext();) {
        const auto m = match.next();
        ids.emplace_back(m.captured(1), m.captured(2).toUInt());
    }
    return ids;
}

TEST(StringTableTest, EveryStringIdHasText)
{
    const auto ids = StringIdsOfResourceHeader();
    // Without this lower bound, a pattern that matched nothing would leave the loop empty and the
    // test would pass.
    ASSERT_GT(ids.size(), 50u);
    for (const auto& [name, id] : ids)
        EXPECT_FALSE(LoadString(id).isEmpty()) << name.toStdString() << " " << id;
    // IDR_ names do not match the header pattern, so this text is checked by itself.
    EXPECT_EQ(LoadString(IDR_MAINFRAME),
              QStringLiteral("Morvane Vireon\nScene\n\nVRML 2.0 (*.wrl)\n.wrl\nKVA.Document\nKVA Document"));
}

// Double blanks, trailing blanks and odd spellings are part of the expected texts, so tidying the
// table would break this test.
TEST(StringTableTest, TextsAreByteExact)
{
    EXPECT_EQ(LoadString(AFX_IDS_APP_TITLE), QStringLiteral("Vireon"));
    EXPECT_EQ(LoadString(IDS_CANT_SAVE_OBJECT).toUtf8(),
              QByteArray("Sorry, can't save the object due to an  internal error"));
    // The bytes C2 B0 are the degree sign in UTF-8.
    EXPECT_EQ(LoadString(ID_INDICATOR_ANGLE).toUtf8(), QByteArray("-180.00\xC2\xB0    "));
    EXPECT_EQ(LoadString(IDS_ANONYMOUS_LOGON), QStringLiteral("<anonimous>"));
    EXPECT_EQ(LoadString(ID_INDICATOR_POSITION), QStringLiteral("-1000.00, -1000.00     "));
    const QByteArray html =
        "<HTML>\r\n<HEAD>\r\n<TITLE>%Title%</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=\"#2a2a2a\" TEXT=\"#c0c0c0\" "
        "LINK=\"#c0c0c0\" VLINK=\"#808080\">\r\n<FONT SIZE=5>\r\n<BR>\r\n<CENTER>\r\n<A HREF=\"%FileName%\">"
        "Click here for view %FileName%</A>\r\n</CENTER>\r\n</FONT>\r\n</BODY>\r\n</HTML>";
    EXPECT_EQ(LoadString(IDS_HTML_TEMPLATE).toUtf8(), html);
}

TEST(StringTableTest, MissingIdGivesEmptyText)
{
    // The old contents must be cleared on failure, so that a caller who ignores the result does
    // not show them.
    QString text = QStringLiteral("stale");
    EXPECT_FALSE(LoadString(text, 1));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(LoadString(65535).isEmpty());
}

TEST(StringTableTest, StatusPromptAndToolTipSplitAtTheFirstLineFeed)
{
    EXPECT_EQ(LoadStatusPrompt(ID_TOOLS_OPTIONS), QStringLiteral("Changes options"));
    EXPECT_EQ(LoadToolTip(ID_TOOLS_OPTIONS), QStringLiteral("Options"));
    EXPECT_EQ(LoadStatusPrompt(ID_TOOLS_CUSTOMIZE), QStringLiteral("Customizes the toolbars"));
    // A text without a line feed is all status prompt and has no tool tip.
    EXPECT_TRUE(LoadToolTip(ID_TOOLS_CUSTOMIZE).isEmpty());
    // Only the first line feed splits, so the later ones stay in the tool tip.
    EXPECT_EQ(LoadToolTip(IDR_MAINFRAME), QStringLiteral("Scene\n\nVRML 2.0 (*.wrl)\n.wrl\nKVA.Document\nKVA Document"));
}

// Inserted text is not searched again: "%1 and %2" with "%2" and "%1" gives "%2 and %1". A number
// beyond the arguments, such as %3 here, disappears, while a percent sign not followed by a digit
// stays, so "%%1" with "x" gives "%x".
TEST(StringTableTest, FormatReplacesPercentOneAndTwoInOnePass)
{
    const struct {
        const char* format;
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"Scene %1", "Statistics", "", "Scene Statistics"},
        {"%1 and %2", "%2", "%1", "%2 and %1"},
        {"%2%1", "a%", "b%1", "b%1a%"},
        {"100% sure of %1", "it", "", "100% sure of it"},
        {"Undoes %d action", "x", "y", "Undoes %d action"},
        {"%1%", "50", "", "50%"},
        {"%3 stays out", "a", "b", " stays out"},
        {"%%1", "x", "", "%x"},
    };
    for (const auto& c : cases) {
        const QString args[2] = {QString::fromUtf8(c.first), QString::fromUtf8(c.second)};
        EXPECT_EQ(FormatStrings(QString::fromUtf8(c.format), args, 2), QString::fromUtf8(c.expected)) << c.format;
    }
    QString out;
    AfxFormatString1(out, IDS_OBJECT_CAPTION, QStringLiteral("%2 Chair"));
    EXPECT_EQ(out, QStringLiteral("Object %2 Chair"));
    // The text holds no %1 or %2, so both arguments go unused and %d is left for a later step.
    AfxFormatString2(out, IDS_UNDO_N_ACTIONS, QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(out, QStringLiteral("Undoes %d action"));
}

TEST(StringTableTest, ParsesEscapesAndSkipsMalformedLines)
{
    const auto table = ParseStringTable(
        "# comment\n"
        "\n"
        "1 \"tab\\there\\r\\nquote \\\" back \\\\\"\n"
        "2 \"trailing  \"   \r\n"
        "3 \"no end quote\n"
        "4 \"bad \\q escape\"\n"
        "five \"not a number\"\n"
        "6 \"text\" junk\n"
        "7\"no blank needed\"\n");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at(1), QStringLiteral("tab\there\r\nquote \" back \\"));
    EXPECT_EQ(table.at(2), QStringLiteral("trailing  "));
    EXPECT_EQ(table.at(7), QStringLiteral("no blank needed"));
}

} // namespace

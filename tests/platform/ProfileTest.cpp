/*
 * Writes settings through one CProfile, destroys it, and reads them back through another over the
 * same INI file, so that the values compared have passed through the disk. The fixture gives each
 * test its own temporary folder, and Path and Reopen tie both sides to one file. Covered are text,
 * integers, binary data, the spelling of names, and deletion, along with what a reader gets when a
 * value is absent or has the wrong form.
 */
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

class ProfileTest : public testing::Test {
protected:
    QString Path() const { return m_dir.path() + QStringLiteral("/Morvane/Vireon.ini"); }

    // A profile object over the file as a new process would see it.
    std::unique_ptr<CProfile> Reopen() { return std::make_unique<CProfile>(Path()); }

    // Made anew for each test and removed with the fixture, so no settings carry over from one
    // test to another.
    QTemporaryDir m_dir;
};

TEST_F(ProfileTest, FilePathFollowsXdgConfigHome)
{
    // The environment belongs to the whole process, so the value is kept here and put back at the
    // end.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/vireon-config");
    EXPECT_EQ(GetProfileFilePath("Morvane", "Vireon"), QStringLiteral("/tmp/vireon-config/Morvane/Vireon.ini"));
    // Without the variable the path falls back to .config, and only its ending can be checked
    // because the start depends on the user.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(GetProfileFilePath("Morvane", "Vireon").endsWith(QStringLiteral("/.config/Morvane/Vireon.ini")));
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(ProfileTest, StringsComeBackByteForByte)
{
    // Each text holds something an INI file or QSettings could treat as syntax: line ends, quotes,
    // separators, comment signs, escapes, a leading @ that marks a typed value, outer blanks, or
    // commas that would split a list.
    const QString values[] = {
        QString::fromUtf8("Grüße, 世界 °"),
        QStringLiteral("line one\r\nline two\r\n"),
        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("a=b; c # d % e %1 %%"),
        QStringLiteral("@ByteArray(not binary)"),
        QStringLiteral("@Variant(nothing)"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("  blanks at both ends  "),
        QStringLiteral("comma, separated, text"),
        QString(),
        LoadString(IDS_HTML_TEMPLATE),
    };
    {
        // The inner block destroys the writer before the file is opened again. Both loops number
        // their keys from 0 in the same order, so "Value 3" names the same text when written and
        // when read.
        CProfile profile(Path());
        int i = 0;
        for (const QString& value : values) {
            const QByteArray key = "Value " + QByteArray::number(i++);
            EXPECT_TRUE(profile.WriteProfileString("General", key.constData(), value));
        }
    }
    auto profile = Reopen();
    int i = 0;
    for (const QString& value : values) {
        const QByteArray key = "Value " + QByteArray::number(i++);
        // The default differs from the stored texts, so a lost key shows up. The null QString must
        // come back as an empty value, not as the default.
        EXPECT_EQ(profile->GetProfileString("General", key.constData(), QStringLiteral("default")), value)
            << key.constData();
    }
    EXPECT_EQ(profile->GetProfileString("General", "Missing", QStringLiteral("default")), QStringLiteral("default"));
}

TEST_F(ProfileTest, IntegersAreDecimalTextAndBadTextReadsAsDefault)
{
    {
        CProfile profile(Path());
        profile.WriteProfileInt("3D View", "Negative", -12345);
        profile.WriteProfileInt("3D View", "Lowest", INT_MIN);
        profile.WriteProfileInt("3D View", "Highest", INT_MAX);
        profile.WriteProfileInt("3D View", "Zero", 0);
        // The whole text has to be a plain decimal int: "12abc" is not cut to 12, and 2147483648,
        // one above INT_MAX, is not wrapped or clamped. A leading plus is refused as well.
        const struct {
            const char* key;
            const char* text;
        } texts[] = {{"Word", "twelve"}, {"Fraction", "1.5"}, {"Trailing", "12abc"}, {"Empty", ""},
                     {"TooLarge", "2147483648"}, {"TooSmall", "-2147483649"}, {"Plus", "+5"}};
        for (const auto& entry : texts)
            profile.WriteProfileString("3D View", entry.key, entry.text);
        profile.WriteProfileBinary("3D View", "Binary", QByteArray("\x01\x02", 2));
    }
    // Reading with QSettings directly shows the form in the file, which a round trip through
    // CProfile alone could not prove.
    QSettings raw(Path(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("3D View/Negative").toString(), QStringLiteral("-12345"));

    auto profile = Reopen();
    EXPECT_EQ(profile->GetProfileInt("3D View", "Negative", 7), -12345);
    EXPECT_EQ(profile->GetProfileInt("3D View", "Lowest", 7), INT_MIN);
    EXPECT_EQ(profile->GetProfileInt("3D View", "Highest", 7), INT_MAX);
    EXPECT_EQ(profile->GetProfileInt("3D View", "Zero", 7), 0);
    // The default 7 is none of the numbers written, so getting it means that the stored text was
    // refused or absent.
    for (const char* key : {"Word", "Fraction", "Trailing", "Empty", "TooLarge", "TooSmall", "Plus", "Binary", "Missing"})
        EXPECT_EQ(profile->GetProfileInt("3D View", key, 7), 7) << key;
}

TEST_F(ProfileTest, BinaryValuesOfAnyLength)
{
    QByteArray large(64 * 1024, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats; index 37
    // gives 259, which is kept as 3.
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 7) & 0xFF);
    // The length is given because the data starts with a NUL, where a plain C string would end.
    const QByteArray withNul("\0a\0b\0\xFF", 6);
    {
        CProfile profile(Path());
        EXPECT_TRUE(profile.WriteProfileBinary("Layouts", "Empty", QByteArray()));
        EXPECT_TRUE(profile.WriteProfileBinary("Layouts", "With NUL", withNul));
        EXPECT_TRUE(profile.WriteProfileBinary("Layouts", "Large", large));
        profile.WriteProfileString("Layouts", "Text", "not binary");
    }
    auto profile = Reopen();
    // Old content in the output must not survive, even when the stored value is empty and the read
    // succeeds.
    QByteArray out("stale");
    EXPECT_TRUE(profile->GetProfileBinary("Layouts", "Empty", out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(profile->GetProfileBinary("Layouts", "With NUL", out));
    EXPECT_EQ(out, withNul);
    EXPECT_TRUE(profile->GetProfileBinary("Layouts", "Large", out));
    EXPECT_EQ(out, large);
    EXPECT_FALSE(profile->GetProfileBinary("Layouts", "Text", out));
    // A failed read empties the output too; it still held the large block from the call before.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(profile->GetProfileBinary("Layouts", "Missing", out));
}

TEST_F(ProfileTest, SectionsAndKeysKeepBlanksAndCase)
{
    {
        CProfile profile(Path());
        profile.WriteProfileInt("General", "Texture Mode", 1);
        // Names differing only in case are separate entries, so this write must leave the 1 above
        // untouched.
        profile.WriteProfileInt("General", "texture mode", 2);
        profile.WriteProfileString("Recent File List", "File1", "/tmp/a b.wrl");
        profile.WriteProfileString(" Padded Section ", " Padded Key ", "x");
    }
    auto profile = Reopen();
    EXPECT_EQ(profile->GetProfileInt("General", "Texture Mode", 0), 1);
    EXPECT_EQ(profile->GetProfileInt("General", "texture mode", 0), 2);
    EXPECT_EQ(profile->GetProfileInt("general", "Texture Mode", 0), 0);
    EXPECT_EQ(profile->GetProfileString("Recent File List", "File1"), QStringLiteral("/tmp/a b.wrl"));
    EXPECT_EQ(profile->GetProfileString(" Padded Section ", " Padded Key "), QStringLiteral("x"));
    EXPECT_EQ(profile->GetProfileString("Padded Section", "Padded Key", "none"), QStringLiteral("none"));
}

TEST_F(ProfileTest, NullValueDeletesKeyAndNullKeyDeletesSection)
{
    {
        CProfile profile(Path());
        profile.WriteProfileString("Layouts", "One", "1");
        profile.WriteProfileString("Layouts", "Two", "2");
        profile.WriteProfileString("Plan", "Grid Size", "1");
    }
    {
        auto profile = Reopen();
        // A null pointer deletes the key, whereas a null QString is stored as an empty text. The
        // deletion is done through a reopened profile and checked through the next, so it has to
        // reach the file.
        EXPECT_TRUE(profile->WriteProfileString("Layouts", "One", static_cast<const char*>(nullptr)));
    }
    {
        auto profile = Reopen();
        EXPECT_EQ(profile->GetProfileString("Layouts", "One", "gone"), QStringLiteral("gone"));
        EXPECT_EQ(profile->GetProfileString("Layouts", "Two"), QStringLiteral("2"));
        // With a null key the whole section goes, including "Two", which was still readable one
        // line earlier; the "Plan" section stays.
        EXPECT_TRUE(profile->WriteProfileString("Layouts", nullptr, static_cast<const char*>(nullptr)));
    }
    auto profile = Reopen();
    EXPECT_EQ(profile->GetProfileString("Layouts", "Two", "gone"), QStringLiteral("gone"));
    EXPECT_EQ(profile->GetProfileString("Plan", "Grid Size"), QStringLiteral("1"));
}

} // namespace

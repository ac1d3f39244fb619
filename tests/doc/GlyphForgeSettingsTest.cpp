// The Add Text dialog's lasting settings: the profile texts of section "GlyphForge", read and
// written field by field, and loaded and saved through the application's profile.
#include "doc/GlyphForgeDialog.h"
#include "doc/GlyphForgeSettings.h"
#include "platform/WinApp.h"
#include "tests/support/gui/PrivateProfile.h"

#include <gtest/gtest.h>

#include <memory>

namespace vireon::test {
namespace {

TEST(GlyphForgeSettingsTest, TheDefaultsAsTheyAreWritten)
{
    const CGlyphForgeProfileValues values = FormatGlyphForgeProfile(CGlyphForgeSettings());
    std::string font;
    // Thirteen numbers come before the face name, and the separator follows the last of them too,
    // so the text built here ends in "0, " and the name can be appended directly.
    for (int i = 0; i < 13; ++i)
        font += "0, ";
    EXPECT_EQ(*values.font, font + "Arial");
    // The colour is plain hexadecimal without a prefix: 8000 stands for 0x8000, just as "ff" reads
    // as 0xFF further down.
    EXPECT_EQ(*values.color, "8000");
    EXPECT_EQ(*values.height, "3");
    // The text called width carries the depth field; the settings have no width of their own apart
    // from the one inside the font.
    EXPECT_EQ(*values.width, "0.5");
    EXPECT_EQ(*values.quality, "Medium");
    EXPECT_EQ(*values.insertTo, "Gallery");
    EXPECT_EQ(*values.category, "Text");
    EXPECT_EQ(*values.text, "Morvane");
}

TEST(GlyphForgeSettingsTest, EveryFieldRoundTrips)
{
    // No field keeps its default here, so a field skipped by the writer or the reader would show
    // up as a difference in the last comparison.
    CGlyphForgeSettings settings;
    settings.font = {-192, 3, 900, 900, 700, 1, 1, 1, 204, 3, 2, 4, 34, "DejaVu Serif"};
    settings.color = 0xC0FFEE;
    // These two numbers need enough digits in the text: rounded to six significant digits,
    // 12.345678 would come back as 12.3457 and fail the exact comparison.
    settings.height = 12.345678;
    settings.depth = 0.001;
    settings.quality = 3;
    settings.insertTo = kTextToClipboard;
    settings.category = "Signs";
    settings.text = "Hello, world";
    // The text itself is checked as well as the round trip, because a writer and a reader that
    // swapped the same two fields would still agree with each other.
    EXPECT_EQ(*FormatGlyphForgeProfile(settings).font, "-192, 3, 900, 900, 700, 1, 1, 1, 204, 3, 2, 4, 34, DejaVu Serif");
    CGlyphForgeSettings back;
    ApplyGlyphForgeProfile(FormatGlyphForgeProfile(settings), back);
    EXPECT_EQ(back, settings);
}

TEST(GlyphForgeSettingsTest, FontTextIsReadFieldByField)
{
    struct Case {
        const char* text;
        CTextFontDescription expected;
    };
    CTextFontDescription partial;
    partial.lfHeight = -20;
    partial.lfWeight = 700;
    CTextFontDescription wrapped;
    wrapped.lfItalic = 44;      // 300 modulo 256
    wrapped.lfUnderline = 255;  // -1 as a byte
    wrapped.faceName = "Serif";
    CTextFontDescription garbage;
    garbage.lfWidth = 7;
    const std::string longName = "Abcdefghijklmnopqrstuvwxyz0123456789";
    CTextFontDescription cut;
    // The name has 26 letters and 10 digits, 36 characters in all; the first 31 end in "01234".
    cut.faceName = longName.substr(0, 31);
    CTextFontDescription utf;
    // 30 letters and then a two-byte character: it fits whole as the 31st.
    utf.faceName = std::string(30, 'a') + "\xC3\xA9";
    const Case cases[] = {
        // Only some numbers: they are set and the face name stays.
        {"-20, 0, 0, 0, 700", partial},
        {"-20, 0, 0, 0, 700, ", partial},
        {"0, 0, 0, 0, 0, 300, -1, 0, 0, 0, 0, 0, 0,   Serif", wrapped},
        // A field that is not a number reads 0.
        {"x, 7, y", garbage},
    };
    for (const Case& c : cases) {
        // A new description is needed for every case, since fields missing from the text keep what
        // the description held before.
        CTextFontDescription font;
        ParseTextFont(c.text, font);
        EXPECT_EQ(font, c.expected) << c.text;
    }
    CTextFontDescription font;
    // The numbers are separated by bare commas here, so the space after a comma is optional when
    // reading.
    ParseTextFont("0,0,0,0,0,0,0,0,0,0,0,0,0," + longName, font);
    EXPECT_EQ(font, cut);
    font = {};
    // The limit counts characters, not bytes: this name has 32 characters in 34 bytes and is cut
    // to 31 characters in 32 bytes, which keeps the first accented letter whole.
    ParseTextFont("0,0,0,0,0,0,0,0,0,0,0,0,0," + std::string(30, 'a') + "\xC3\xA9\xC3\xA9", font);
    EXPECT_EQ(font, utf);
    // The 31 letters already fill the limit, so the three-byte character after them is dropped
    // whole and no stray lead byte is left behind.
    EXPECT_EQ(CutFaceName(std::string(31, 'b') + "\xE2\x82\xAC"), std::string(31, 'b'));
    // Text that is not UTF-8: a run of continuation bytes counts as characters of up to four
    // bytes, so the name never grows beyond 31 of them.
    EXPECT_EQ(CutFaceName("0" + std::string(200, '\x89')).size(), 4u * 31u);
}

TEST(GlyphForgeSettingsTest, ValuesThatDoNotReadKeepTheSettings)
{
    // The font text is left unset, and an unset value must leave its setting alone just as an
    // unreadable one does.
    CGlyphForgeProfileValues values;
    values.color = "zz";
    values.height = "abc";
    // This is beyond the range of a double, about 1.8e308, and an overflowing number counts as
    // unreadable instead of becoming infinity.
    values.width = "1e999";
    values.quality = "medium";
    values.insertTo = "Objects";
    // An empty category or text does not replace the current one, so both defaults survive.
    values.category = "";
    values.text = "";
    CGlyphForgeSettings settings;
    ApplyGlyphForgeProfile(values, settings);
    EXPECT_EQ(settings, CGlyphForgeSettings());

    values.color = "ff";
    values.height = "2.5";
    values.width = "0.25";
    values.quality = "High";
    values.insertTo = "Scene";
    values.width = "nan";
    ApplyGlyphForgeProfile(values, settings);
    EXPECT_EQ(settings.color, 0xFFu);
    EXPECT_EQ(settings.height, 2.5);
    // Not-a-number is refused as a depth although number parsers commonly accept the word, so the
    // default 0.5 stands.
    EXPECT_EQ(settings.depth, 0.5);
    EXPECT_EQ(settings.quality, 3);
    EXPECT_EQ(settings.insertTo, kTextToScene);
}

TEST(GlyphForgeSettingsTest, LoadAndSaveGoThroughTheProfile)
{
    CPrivateProfile profile;
    auto app = std::make_unique<CWinApp>();
    app->SetRegistryKey(QStringLiteral("Morvane"));
    // Settings() hands out the one shared object by reference. This copy is used for comparison
    // below and puts the object back at the end, so that other tests do not see the values loaded
    // here.
    const CGlyphForgeSettings saved = CGlyphForgeDialog::Settings();

    app->WriteProfileString("GlyphForge", "Font", "-32, 0, 0, 0, 700, 1, 0, 0, 161, 0, 0, 0, 0, DejaVu Sans");
    app->WriteProfileString("GlyphForge", "Color", "ff");
    app->WriteProfileString("GlyphForge", "Height", "4.25");
    app->WriteProfileString("GlyphForge", "Quality", "Draft");
    app->WriteProfileString("GlyphForge", "InsertTo", "Clipboard");
    app->WriteProfileString("GlyphForge", "Text", "Sign");
    CGlyphForgeDialog::LoadSettings();
    const CGlyphForgeSettings loaded = CGlyphForgeDialog::Settings();
    EXPECT_EQ(loaded.font.faceName, "DejaVu Sans");
    EXPECT_EQ(loaded.font.lfWeight, 700);
    EXPECT_EQ(loaded.font.lfCharSet, 161);
    EXPECT_EQ(loaded.color, 0xFFu);
    EXPECT_EQ(loaded.height, 4.25);
    // No Width or Category was written to the profile, and loading leaves the settings of absent
    // entries as they were.
    EXPECT_EQ(loaded.depth, saved.depth);
    EXPECT_EQ(loaded.quality, 0);
    EXPECT_EQ(loaded.insertTo, kTextToClipboard);
    EXPECT_EQ(loaded.category, saved.category);
    EXPECT_EQ(loaded.text, "Sign");

    // The change goes through the reference into the shared settings, which is where SaveSettings
    // takes its values from.
    CGlyphForgeDialog::Settings().depth = 0.75;
    CGlyphForgeDialog::SaveSettings();
    EXPECT_EQ(app->GetProfileString("GlyphForge", "Width"), QStringLiteral("0.75"));
    EXPECT_EQ(app->GetProfileString("GlyphForge", "InsertTo"), QStringLiteral("Clipboard"));
    EXPECT_EQ(app->GetProfileString("GlyphForge", "Color"), QStringLiteral("ff"));
    CGlyphForgeDialog::Settings() = saved;
}

} // namespace
} // namespace vireon::test

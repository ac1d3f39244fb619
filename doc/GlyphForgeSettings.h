// The Add Text dialog's lasting settings and their profile texts. Plain data and text code
// only, so that the profile reader can be exercised without any window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The font description the dialog works on: the thirteen numbers of the stored "Font" value and
// the face name. The family, weight, italic flag and character set are what the dialog shows;
// the height follows the quality level; the other numbers are kept as they were read.
struct CTextFontDescription {
    static constexpr size_t kMaxFaceName = 31;

    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;  // 0 is the normal weight
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    std::string faceName = "Arial";

    friend bool operator==(const CTextFontDescription&, const CTextFontDescription&) = default;
};

// Where the finished text object goes.
enum TextDestination : int {
    kTextToScene = 0,
    kTextToClipboard = 1,
    kTextToGallery = 2,
};

struct CGlyphForgeSettings {
    CTextFontDescription font;
    uint32_t color = 0x008000;  // 0x00BBGGRR: red 0, green 128, blue 0
    double height = 3.0;
    double depth = 0.5;
    int quality = 2;  // 0 Draft .. 3 High
    int insertTo = kTextToGallery;
    std::string category = "Text";
    std::string text = "Morvane";

    friend bool operator==(const CGlyphForgeSettings&, const CGlyphForgeSettings&) = default;
};

// "0, 0, ... 0, Arial": the thirteen numbers, each followed by ", ", then the face name.
std::string FormatTextFont(const CTextFontDescription& font);
// Reads the numbers in order from the start, each behind the next ',' (blanks before a number
// are skipped; a field that is not a number reads 0; the last eight take their value modulo
// 256); stops where there is no further ',' or nothing behind it. After the thirteenth number
// the rest, without leading blanks, is the face name, cut at 31 characters on a character
// boundary (an empty rest keeps the name). Fields not reached keep their values.
void ParseTextFont(std::string_view text, CTextFontDescription& font);

// The face name cut at 31 characters of UTF-8 text, never inside a character.
std::string CutFaceName(std::string_view name);

// Lower-case hexadecimal without prefix ("8000").
std::string FormatTextColor(uint32_t color);
// Hexadecimal (an optional "0x" is not taken); nothing when the text is not one.
std::optional<uint32_t> ParseTextColor(std::string_view text);

// Up to 8 significant digits.
std::string FormatTextSize(double value);
// A finite decimal number making up the whole text; nothing otherwise.
std::optional<double> ParseTextSize(std::string_view text);

// "Draft", "Low", "Medium", "High"; -1 for a name that is not one of them exactly.
const char* TextQualityName(int quality);
int ParseTextQuality(std::string_view text);
// "Scene", "Clipboard", "Gallery"; -1 likewise.
const char* TextDestinationName(int insertTo);
int ParseTextDestination(std::string_view text);

// Reads the settings from the "GlyphForge" values: each one given (not null) and not empty
// replaces its setting when it reads; anything else keeps it.
struct CGlyphForgeProfileValues {
    std::optional<std::string> font, color, height, width, quality, insertTo, category, text;
};
void ApplyGlyphForgeProfile(const CGlyphForgeProfileValues& values, CGlyphForgeSettings& settings);
CGlyphForgeProfileValues FormatGlyphForgeProfile(const CGlyphForgeSettings& settings);


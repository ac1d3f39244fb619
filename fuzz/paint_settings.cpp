// Arbitrary bytes as the profile's INI file, read by the paint bar's and the colour bar's
// settings: every tool's choice must end within the choices it has (0 for a tool without any),
// its three sliders within 0-255, and the palette must keep its 24 colours with no high byte.
// What is written back must be read again unchanged.

#include "painter/ColorBar.h"
#include "painter/PaintBar.h"
#include "platform/WinApp.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

void CheckTable()
{
    for (int tool = 1; tool < kToolCount; ++tool) {
        const PaintToolRecord& t = PaintToolTable[tool];
        if (t.choice < 0 || t.choice >= std::max(t.choices, 1))
            std::abort();
        for (int s : {t.s1, t.s2, t.s3})
            if (s < 0 || s > 255)
                std::abort();
    }
    if (g_ColorBarPalette.size() != static_cast<size_t>(CColorBar::kPaletteSize))
        std::abort();
    for (COLORREF color : g_ColorBarPalette)
        if ((color & 0xFF000000u) != 0)
            std::abort();
    if ((g_ActiveColor & 0xFF000000u) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static unsigned long serial = 0;
    static CWinApp app(QStringLiteral("Vireon"));
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    // A new key per input, so that no cached parse of an earlier input is reused.
    app.SetRegistryKey(QStringLiteral("Paint%1").arg(++serial));
    const QString path = app.GetProfileFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
    g_ColorBarPalette = CColorBar::kDefaultPalette;
    g_ActiveColor = CColorBar::kDefaultActive;

    app.OpenProfile();
    CPaintBar::LoadSettings();
    CColorBar::LoadSettings();
    CheckTable();

    // What is written is read back as it was.
    PaintToolRecord table[kToolCount];
    std::copy(std::begin(PaintToolTable), std::end(PaintToolTable), std::begin(table));
    const auto palette = g_ColorBarPalette;
    const COLORREF active = g_ActiveColor;
    CPaintBar::SaveSettings();
    CColorBar::SaveSettings();
    std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
    g_ColorBarPalette = CColorBar::kDefaultPalette;
    g_ActiveColor = CColorBar::kDefaultActive;
    CPaintBar::LoadSettings();
    CColorBar::LoadSettings();
    app.CloseProfile();
    CheckTable();
    for (int tool = 1; tool < kToolCount; ++tool) {
        const PaintToolRecord& a = table[tool];
        const PaintToolRecord& b = PaintToolTable[tool];
        if (a.choice != b.choice || a.s1 != b.s1 || a.s2 != b.s2 || a.s3 != b.s3)
            std::abort();
    }
    if (palette != g_ColorBarPalette || active != g_ActiveColor)
        std::abort();

    QFile::remove(path);
    std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
    g_ColorBarPalette = CColorBar::kDefaultPalette;
    g_ActiveColor = CColorBar::kDefaultActive;
    return 0;
}

/*
 * Turns Windows system colour indices into colours of a Qt palette and recolours images with them.
 * One table leads from index to palette role, and both GetSysColor and the image mapping end in
 * that lookup. The shorter MapSysColors overloads fill in the button map and the application
 * palette, and the last one does the pixel work.
 */
#include "platform/SysColor.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPalette>

#include <iterator>
#include <vector>

namespace {

struct SysColorRole {
    int nIndex;
    QPalette::ColorRole role;
};

constexpr SysColorRole kSysColorRoles[] = {
    {COLOR_BTNFACE, QPalette::Button},
    {COLOR_BTNSHADOW, QPalette::Dark},
    {COLOR_BTNHIGHLIGHT, QPalette::Light},
    {COLOR_BTNTEXT, QPalette::ButtonText},
    {COLOR_WINDOW, QPalette::Base},
    {COLOR_WINDOWTEXT, QPalette::WindowText},
    {COLOR_WINDOWFRAME, QPalette::Shadow},
};

constexpr SysColorMapEntry kButtonColorMap[] = {
    {RGB(0, 0, 0), COLOR_BTNTEXT},
    {RGB(128, 128, 128), COLOR_BTNSHADOW},
    {RGB(192, 192, 192), COLOR_BTNFACE},
    {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT},
};

} // namespace

QColor GetSysQColor(int nIndex)
{
    return GetSysQColor(nIndex, QGuiApplication::palette());
}

QColor GetSysQColor(int nIndex, const QPalette& palette)
{
    for (const SysColorRole& entry : kSysColorRoles) {
        if (entry.nIndex == nIndex)
            return palette.color(QPalette::Active, entry.role);
    }
    return QColor(Qt::black);
}

COLORREF GetSysColor(int nIndex)
{
    return ColorRefFromQColor(GetSysQColor(nIndex));
}

QColor QColorFromColorRef(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF ColorRefFromQColor(const QColor& color)
{
    // A colour held in another model, such as HSV, is brought to RGB first. Alpha is lost, as the
    // result has no place for it.
    const QColor rgb = color.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

void MapSysColors(QImage& image)
{
    MapSysColors(image, kButtonColorMap, static_cast<int>(std::size(kButtonColorMap)));
}

void MapSysColors(QImage& image, const SysColorMapEntry* pMap, int nMapSize)
{
    MapSysColors(image, pMap, nMapSize, QGuiApplication::palette());
}

void MapSysColors(QImage& image, const SysColorMapEntry* pMap, int nMapSize, const QPalette& palette)
{
    if (image.isNull())
        return;
    // The loop below reads scan lines as 32-bit QRgb values, so an image in another format is
    // converted in place and leaves in a new format.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    // The colours are read once, so that a picture is mapped with one palette throughout.
    struct Mapping {
        QRgb from;
        QRgb to;
    };
    std::vector<Mapping> mappings;
    for (int i = 0; i < nMapSize; ++i) {
        const COLORREF from = pMap[i].from;
        // Alpha is cleared in `to` so that it can be ORed into a pixel without touching the
        // pixel's own alpha.
        mappings.push_back({qRgb(GetRValue(from), GetGValue(from), GetBValue(from)),
                            GetSysQColor(pMap[i].nSysColor, palette).rgb() & RGB_MASK});
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = line[x] & RGB_MASK;
            // The first match ends the search: of duplicate entries the earlier counts, and a new
            // colour is not mapped again.
            for (const Mapping& mapping : mappings) {
                if ((mapping.from & RGB_MASK) == rgb) {
                    // With a button face of 0xF0F0F0, the pixel 0x80C0C0C0 becomes 0x80F0F0F0.
                    line[x] = (line[x] & ~RGB_MASK) | mapping.to;
                    break;
                }
            }
        }
    }
}

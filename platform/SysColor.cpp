#include "platform/SysColor.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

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

} // namespace

QColor GetSysQColor(int nIndex)
{
    for (const SysColorRole& entry : kSysColorRoles) {
        if (entry.nIndex == nIndex)
            return QGuiApplication::palette().color(QPalette::Active, entry.role);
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
    const QColor rgb = color.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

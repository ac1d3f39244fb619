/*
 * Turns text into plain polygon points: the quality level picks a pixel size, QPainterPath lays
 * out the glyphs at that size and flattens their curves, and each subpath becomes one figure.
 */
#include "platform/FontOutline.h"

#include <algorithm>

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>
#include <QtGui/QTransform>

int TextQualityPixelSize(int quality)
{
    const int level = std::clamp(quality, 0, static_cast<int>(kTextQualityPoints.size()) - 1);
    // The multiplication comes before the integer division to keep precision: 10 points give 960 /
    // 72 = 13 pixels, the fraction dropped, where dividing first would lose much more.
    return kTextQualityPoints[static_cast<size_t>(level)] * 96 / 72;
}

TextOutline GetTextOutline(const QFont& font, const QString& text, int quality)
{
    QFont sized(font);
    sized.setPixelSize(TextQualityPixelSize(quality));

    QPainterPath path;
    path.addText(QPointF(0, 0), sized, text);

    TextOutline outline;
    outline.cellHeight = QFontMetricsF(sized).height();
    const QList<QPolygonF> polygons = path.toSubpathPolygons(QTransform());
    outline.figures.reserve(static_cast<size_t>(polygons.size()));
    for (const QPolygonF& polygon : polygons) {
        OutlineFigure figure;
        figure.reserve(static_cast<size_t>(polygon.size()));
        for (const QPointF& p : polygon)
            figure.push_back({p.x(), p.y()});
        outline.figures.push_back(std::move(figure));
    }
    return outline;
}

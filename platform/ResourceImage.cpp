/*
 * Turns resource ids and names into Qt images and cursors: each function calls InitResourceData,
 * looks up a file name and loads it, answering a null image or the fallback cursor when the lookup
 * finds nothing.
 */
#include "platform/ResourceImage.h"

#include "res/ResourceFiles.h"

#include <QtGui/QPixmap>

QImage LoadBitmapResource(UINT nID)
{
    InitResourceData();
    const char* name = FindBitmapResource(nID);
    return name != nullptr ? QImage(QString::fromLatin1(name)) : QImage();
}

QImage LoadBitmapResource(const QString& name)
{
    InitResourceData();
    const QString path = FindNamedBitmapResource(name);
    return path.isEmpty() ? QImage() : QImage(path);
}

QCursor LoadCursorResource(UINT nID, Qt::CursorShape fallback)
{
    InitResourceData();
    int hotX = 0;
    int hotY = 0;
    if (const char* name = FindCursorResource(nID, &hotX, &hotY)) {
        const QPixmap pixmap(QString::fromLatin1(name));
        // A name whose picture fails to load also ends in the fallback.
        if (!pixmap.isNull())
            return QCursor(pixmap, hotX, hotY);
    }
    return QCursor(fallback);
}

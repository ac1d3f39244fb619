#pragma once

#include "platform/WinTypes.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>

class QString;

// The picture of an image resource id (bitmaps, icons, the splash); a null image for an id
// without one.
QImage LoadBitmapResource(UINT nID);

// The picture of a bitmap resource named by text; a null image for a name without one.
QImage LoadBitmapResource(const QString& name);

// The cursor of a cursor resource id with its hot spot; fallback when the id has no picture.
QCursor LoadCursorResource(UINT nID, Qt::CursorShape fallback);

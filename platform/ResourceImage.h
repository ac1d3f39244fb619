#pragma once

#include "platform/WinTypes.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>

// The picture of an image resource id (bitmaps, icons, the splash); a null image for an id
// without one.
QImage LoadBitmapResource(UINT nID);

// The cursor of a cursor resource id with its hot spot; fallback when the id has no picture.
QCursor LoadCursorResource(UINT nID, Qt::CursorShape fallback);

/*
 * Pushes one entry on Qt's override-cursor stack and pops it; Restore changes the top without
 * pushing, keeping them paired.
 */
#include "platform/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

CWaitCursor::CWaitCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CWaitCursor::~CWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore()
{
    QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

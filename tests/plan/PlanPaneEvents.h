#pragma once

// Mouse and key events sent to a plan pane as the window system would send them, and the pane's
// picture as the user sees it.

#include "plan/PlanView.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace vireon::test {

inline QImage GrabPane(QWidget* widget)
{
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline void KeepPicture(const QImage& image, const char* name)
{
    EXPECT_FALSE(WriteTestArtifact(image, QString::fromLatin1(name)).isEmpty());
}

inline void SendPaneMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

inline void PressPane(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendPaneMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}

inline void MovePane(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendPaneMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
}

inline void ReleasePane(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendPaneMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

// A press, one move and a release; from == to is a click.
inline void DragPane(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    PressPane(widget, from, modifiers);
    if (to != from)
        MovePane(widget, to, modifiers);
    ReleasePane(widget, to, modifiers);
}

inline void DoubleClickPane(QWidget* widget, QPoint at)
{
    PressPane(widget, at);
    ReleasePane(widget, at);
    SendPaneMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    ReleasePane(widget, at);
}

inline void SendPaneKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

inline QPoint PaneClient(const CPlanView& pane, double u, double v)
{
    const POINT p = pane.PlanToClient(u, v);
    return {p.x, p.y};
}

} // namespace vireon::test

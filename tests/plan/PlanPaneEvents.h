#pragma once

// What the plan's end-to-end tests share: mouse and key events sent to a pane as the window
// system sends them, the pane's picture as the user sees it, and a few look-ups.

#include "model/PositNode.h"
#include "plan/PlanView.h"

#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <string>

namespace vireon::test {

QImage GrabWidget(QWidget* widget);
// Kept in the test-artifacts folder.
void KeepPicture(const QImage& image, const char* name);
void SendMouseTo(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The left button pressed, moved with and released.
void PressOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MoveOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void ReleaseOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A press, one move and a release.
void DragOn(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A press and a release at one point, without a move.
void ClickOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClickOn(QWidget* widget, QPoint at);
void SendKeyTo(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool bAutoRepeat = false);
// A key pressed and released.
void TypeKeyOn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void OpenKeyboardMenuOn(QWidget* widget);
// Whether the colour is at p or one of its eight neighbours.
bool ColourNear(const QImage& image, QPoint p, QRgb colour);
CPositNode* FindPositNamed(CSceneNode* node, const std::string& name);
QPoint ClientPoint(const CPlanView& pane, double u, double v);

} // namespace vireon::test

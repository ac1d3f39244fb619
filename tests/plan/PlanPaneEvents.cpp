/*
 * Helpers that let a test drive a widget with synthetic input and then read back what it drew. The
 * mouse gestures all end in SendMouseTo and the key strokes in SendKeyTo, which build one event on
 * the stack and deliver it synchronously, so its effects can be checked on the next line. Presses,
 * moves and releases keep no state here, so the caller must send them in a believable order.
 * GrabWidget, KeepPicture and ColourNear deal with the resulting picture, while FindPositNamed and
 * ClientPoint turn names and plan coordinates into things to aim at.
 */
#include "tests/plan/PlanPaneEvents.h"

#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace vireon::test {

QImage GrabWidget(QWidget* widget)
{
    // Pending events run first, so the picture shows posted layout and update work. RGB32 makes
    // every pixel read back with alpha FF, which exact colour comparisons rely on.
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void KeepPicture(const QImage& image, const char* name)
{
    EXPECT_FALSE(WriteTestArtifact(image, QString::fromLatin1(name)).isEmpty());
}

void SendMouseTo(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void PressOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    SendMouseTo(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void MoveOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    // A move has no causing button, so the held left button appears only in the buttons state.
    SendMouseTo(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
}

void ReleaseOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    SendMouseTo(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

void DragOn(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    PressOn(widget, from, modifiers);
    MoveOn(widget, to, modifiers);
    ReleaseOn(widget, to, modifiers);
}

void ClickOn(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    PressOn(widget, at, modifiers);
    ReleaseOn(widget, at, modifiers);
}

void DoubleClickOn(QWidget* widget, QPoint at)
{
    SendMouseTo(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // The double-click event takes the place of the second press, so only three of the usual four
    // steps are plain presses or releases.
    SendMouseTo(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void SendKeyTo(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool bAutoRepeat)
{
    QKeyEvent event(type, key, modifiers, QString(), bAutoRepeat);
    QCoreApplication::sendEvent(widget, &event);
}

void TypeKeyOn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    SendKeyTo(widget, QEvent::KeyPress, key, modifiers);
    SendKeyTo(widget, QEvent::KeyRelease, key, modifiers);
}

bool ColourNear(const QImage& image, QPoint p, QRgb colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            // Neighbours outside the image are skipped, so p may lie on an edge. The match is
            // exact, alpha included.
            if (image.rect().contains(q) && image.pixel(q) == colour)
                return true;
        }
    return false;
}

void OpenKeyboardMenuOn(QWidget* widget)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), widget->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(widget, &event);
}

CPositNode* FindPositNamed(CSceneNode* node, const std::string& name)
{
    if (node->GetType() == kNodePosit) {
        auto* posit = static_cast<CPositNode*>(node);
        // A posit without a name counts as "", so searching for "" finds the first unnamed one.
        if (posit->GetName().value_or("") == name)
            return posit;
    }
    // Depth first, a parent before its children; with duplicate names the first in that order
    // wins.
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            if (CPositNode* found = FindPositNamed(child, name))
                return found;
    return nullptr;
}

QPoint ClientPoint(const CPlanView& pane, double u, double v)
{
    const POINT p = pane.PlanToClient(u, v);
    return {p.x, p.y};
}

} // namespace vireon::test

/*
 * Checks that nested CWaitCursor objects each add an entry to Qt's application-wide override
 * cursor stack and take it away again when they go out of scope.
 */
#include "platform/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(WaitCursorTest, NestsAndRestoresTheCursor)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            // This replaces only the top entry, the inner object's, so the outer one still shows
            // the wait cursor afterwards.
            QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
            inner.Restore();
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

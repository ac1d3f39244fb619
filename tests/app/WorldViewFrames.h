#pragma once

// What the 3D view's end-to-end tests ask of the view: a camera set as navigation sets it, and
// a frame rendered after everything set so far.

#include "tests/support/gui/WaitFor.h"
#include "view3d/WorldView.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <mutex>

namespace vireon::test {

inline void SetViewCamera(CWorldView& view, const CFrame& frame)
{
    {
        std::lock_guard lock(view.GetLock());
        view.m_settings.camera = frame;
    }
    view.Wake();
}

// The second of two frames asked for in turn (the first may be one the render thread had begun
// before), as the window shows it.
inline QImage FreshViewFrame(CWorldView& view)
{
    for (int round = 0; round < 2; ++round) {
        const int delivered = view.GetDeliveryCount();
        {
            std::lock_guard lock(view.GetLock());
            view.m_nRedraw |= 0x02;
        }
        view.Wake();
        EXPECT_TRUE(WaitFor([&] { return view.GetDeliveryCount() > delivered; }));
    }
    QApplication::processEvents();
    return view.GetFrontImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace vireon::test

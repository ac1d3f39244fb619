#pragma once

// The main frame's fixed arrangement: which bars each main view shows, and the toolbar image
// resources. A mask bit stands for one bar of the frame's bar list.

#include "res/resource.h"

#include <cstdint>

// The bars shown with each main view.
inline constexpr uint32_t kPlanBarMask = 0x9FF;
inline constexpr uint32_t kTextureMapperBarMask = 0x113D;
inline constexpr uint32_t kPainterBarMask = 0x273D;

// The main views: plan, texture mapper, painter.
inline constexpr int kMainViewCount = 3;

// The toolbar image resources, ending with 0.
inline constexpr unsigned kToolBarResourceIds[] = {
    IDB_TOOLBAR_IMAGES_FIRST,     IDB_TOOLBAR_IMAGES_FIRST + 1, IDB_TOOLBAR_IMAGES_FIRST + 2,
    IDB_TOOLBAR_IMAGES_FIRST + 3, IDB_TOOLBAR_IMAGES_FIRST + 4, IDB_TOOLBAR_IMAGES_FIRST + 5,
    IDB_TOOLBAR_IMAGES_LAST,      0};
static_assert(IDB_TOOLBAR_IMAGES_LAST == IDB_TOOLBAR_IMAGES_FIRST + 6);

#pragma once

#include "platform/ControlBar.h"

// The colour bar, 39008 (stand-in: an empty bar).
class CColorBar : public CDockControlBar {
public:
    CColorBar();

    // Profile section "Color Bar", ninth in the settings order; nothing is stored yet.
    static void LoadSettings() {}
    static void SaveSettings() {}
};

#pragma once

#include "platform/ControlBar.h"

// The "Attributes" bar, 39009 (stand-in: an empty bar).
class CSliderBar : public CDockControlBar {
public:
    CSliderBar();
};

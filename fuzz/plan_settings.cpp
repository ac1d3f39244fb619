// Arbitrary texts for the twelve stored plan settings, one line each in the order they are
// read, go through the settings' checks: every setting must end finite and in range, or at its
// default; what is written back for it must be taken again; snapping with the result must not
// misbehave.

#include "plan/PlanSettings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    PlanSettings s;
    for (const PlanSettingKey& key : kPlanSettingKeys) {
        const size_t end = input.find('\n');
        const std::string_view text = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (key.bInteger) {
            int value = 0;
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc() && ptr == text.data() + text.size())
                StorePlanSettingInt(s, key.name, value);
        } else {
            StorePlanSettingText(s, key.name, text);
        }
    }

    for (double v : {s.dGridSize, s.dTopGuideZ, s.dBottomGuideZ, s.dWallThickness, s.dFloorThickness,
                     s.dCeilingThickness})
        if (!std::isfinite(v))
            std::abort();
    if (!(s.dGridSize > 0) || s.nGridSnap < 1 || s.dWallThickness < 0 || s.dFloorThickness < 0
        || s.dCeilingThickness < 0 || std::fabs(s.dTopGuideZ) > 1000 || std::fabs(s.dBottomGuideZ) > 1000)
        std::abort();
    for (BOOL flag : {s.bGridVisible, s.bGridActive, s.bTopGuide, s.bBottomGuide})
        if (flag != TRUE && flag != FALSE)
            std::abort();

    // What is written is taken back.
    PlanSettings again;
    for (const PlanSettingKey& key : kPlanSettingKeys) {
        const bool taken = key.bInteger ? StorePlanSettingInt(again, key.name, PlanSettingInt(s, key.name))
                                        : StorePlanSettingText(again, key.name, PlanSettingText(s, key.name));
        if (!taken)
            std::abort();
    }

    g_PlanSettings = s;
    g_PlanSettings.bGridActive = TRUE;
    double values[] = {s.dTopGuideZ, 1e300, -1e300, 0.5, s.dGridSize * 1e9};
    for (double& v : values)
        SnapToGrid(v);
    CPoint2D p{s.dBottomGuideZ, s.dWallThickness};
    SnapToHalfGrid(p);
    g_PlanSettings = PlanSettings();
    return 0;
}

/*
 * Holds the plan settings, converts them to and from their stored keys with range checks, and
 * snaps coordinates to the grid. Storing and reading share the same key lookups, so a key leads to
 * the same field both ways. The snapping functions take their step from SnapStep and leave the
 * rounding to SnapValue, with a step of 0 meaning that nothing moves.
 */
#include "plan/PlanSettings.h"

#include "platform/base/NumberText.h"

#include <cmath>
#include <limits>

// Snapping and the guide test read this instance directly, while the store and read functions work
// on whichever settings they are given.
PlanSettings g_PlanSettings;

namespace {

constexpr double kGuideLimit = 1000.0;

// The text keys: the double each one sets and the range it must lie in.
struct TextSetting {
    const char* key;
    double PlanSettings::*field;
    double lowest;
    // Tells a limit that may be reached from one that must be exceeded: a thickness of 0 passes, a
    // grid size of 0 does not.
    bool bLowestAllowed;
    double highest;
};
// The largest finite double, so the upper check lets any finite value through.
constexpr double kAny = std::numeric_limits<double>::max();
constexpr TextSetting kTextSettings[] = {
    {"Grid Size", &PlanSettings::dGridSize, 0.0, false, kAny},
    {"Top Guide Z", &PlanSettings::dTopGuideZ, -kGuideLimit, true, kGuideLimit},
    {"Bottom Guide Z", &PlanSettings::dBottomGuideZ, -kGuideLimit, true, kGuideLimit},
    {"Wall Thickness", &PlanSettings::dWallThickness, 0.0, true, kAny},
    {"Floor Thickness", &PlanSettings::dFloorThickness, 0.0, true, kAny},
    {"Ceiling Thickness", &PlanSettings::dCeilingThickness, 0.0, true, kAny},
};

const TextSetting* FindTextSetting(std::string_view key)
{
    for (const TextSetting& t : kTextSettings)
        if (key == t.key)
            return &t;
    return nullptr;
}

// Returns a pointer to member, so one lookup serves both writing and reading; null means the key
// is no flag.
BOOL PlanSettings::*FlagField(std::string_view key)
{
    if (key == "Grid Visible")
        return &PlanSettings::bGridVisible;
    if (key == "Grid Active")
        return &PlanSettings::bGridActive;
    if (key == "Top Guide")
        return &PlanSettings::bTopGuide;
    // The spelling has to match kPlanSettingKeys, or the key would find no field.
    if (key == "Bottomp Guide")
        return &PlanSettings::bBottomGuide;
    return nullptr;
}


// c := floor(c / step × scale + 0.5) × step / scale, when the count fits in 32 bits.
void SnapValue(double& c, double step, double scale)
{
    if (step == 0.0)
        return;
    // With step 0.25, 0.6 becomes floor(2.4 + 0.5) = 2 steps, or 0.5; at scale 2 it becomes 5 half
    // steps, or 0.625. Halves go up for negatives too: -1.5 with step 1 gives -1.
    const double n = std::floor(c / step * scale + 0.5);
    // Checked before the cast, since converting a double that does not fit the integer is
    // undefined.
    if (!std::isfinite(n) || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return;
    c = static_cast<int32_t>(n) * step / scale;
}

} // namespace

double SnapStep()
{
    const PlanSettings& s = g_PlanSettings;
    // A snap count below 1 would divide by zero or turn the step negative.
    if (!s.bGridActive || s.nGridSnap < 1)
        return 0.0;
    // Grid size 1 with snap 4 gives a step of 0.25.
    const double step = s.dGridSize / s.nGridSnap;
    return std::isfinite(step) && step > 0.0 ? step : 0.0;
}

bool UseGuideSpan()
{
    const PlanSettings& s = g_PlanSettings;
    constexpr double kMinimumGuideSpan = 0.01;
    // The difference is signed, so a top guide below the bottom one also gives false.
    return s.bTopGuide && s.bBottomGuide && s.dTopGuideZ - s.dBottomGuideZ >= kMinimumGuideSpan;
}

bool StorePlanSettingInt(PlanSettings& s, std::string_view key, int value)
{
    if (BOOL PlanSettings::*flag = FlagField(key)) {
        s.*flag = value != 0 ? TRUE : FALSE;
        return true;
    }
    if (key == "Grid Snap") {
        if (value < 1)
            return false;
        s.nGridSnap = value;
        return true;
    }
    if (key == "Grid Color") {
        s.crGridColor = static_cast<COLORREF>(value);
        return true;
    }
    return false;
}

bool StorePlanSettingText(PlanSettings& s, std::string_view key, std::string_view text)
{
    const TextSetting* setting = FindTextSetting(key);
    if (setting == nullptr || text.empty())
        return false;
    double value = 0.0;
    // The parse has to use up the whole text, so a number with trailing characters is refused.
    if (ParseDouble(text, value) != text.size() || !std::isfinite(value))
        return false;
    const bool aboveLowest = setting->bLowestAllowed ? value >= setting->lowest : value > setting->lowest;
    if (!aboveLowest || value > setting->highest)
        return false;
    s.*setting->field = value;
    return true;
}

int PlanSettingInt(const PlanSettings& s, std::string_view key)
{
    if (BOOL PlanSettings::*flag = FlagField(key))
        return s.*flag;
    if (key == "Grid Snap")
        return s.nGridSnap;
    // The reverse of the cast in StorePlanSettingInt, so a colour survives being written and read
    // back.
    if (key == "Grid Color")
        return static_cast<int>(s.crGridColor);
    return 0;
}

std::string PlanSettingText(const PlanSettings& s, std::string_view key)
{
    const TextSetting* setting = FindTextSetting(key);
    if (setting == nullptr)
        return {};
    // A value that cannot be formatted gives an empty text, which StorePlanSettingText refuses.
    return FormatGcvt(s.*setting->field, 8).value_or(std::string());
}

void SnapToGrid(CPoint2D& p)
{
    const double step = SnapStep();
    SnapValue(p.x, step, 1.0);
    SnapValue(p.y, step, 1.0);
}

void SnapToGrid(CVector3& p)
{
    const double step = SnapStep();
    SnapValue(p.x, step, 1.0);
    SnapValue(p.y, step, 1.0);
    SnapValue(p.z, step, 1.0);
}

void SnapToGrid(double& c)
{
    SnapValue(c, SnapStep(), 1.0);
}

// With step 1, 0.7 becomes floor(1.4 + 0.5) = 1 half step, or 0.5.
void SnapToHalfGrid(CPoint2D& p)
{
    const double step = SnapStep();
    SnapValue(p.x, step, 2.0);
    SnapValue(p.y, step, 2.0);
}

// The corners snap independently, so a small rectangle can collapse: with step 1, 0.2 and 0.4 both
// become 0.
void SnapRectToGrid(CPoint2D corners[2])
{
    SnapToGrid(corners[0]);
    SnapToGrid(corners[1]);
}

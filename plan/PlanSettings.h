#pragma once

#include "model/Geometry.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The plan settings shared by the plan and the Options sheet. All twelve are stored in profile
// section "Plan"; the spline values belong to the polygon and are never stored.
struct PlanSettings {
    double dGridSize = 1.0;
    BOOL bGridVisible = TRUE;
    BOOL bGridActive = FALSE;
    int32_t nGridSnap = 1;
    COLORREF crGridColor = RGB(0, 0, 0);
    BOOL bTopGuide = FALSE;
    BOOL bBottomGuide = FALSE;
    double dTopGuideZ = 3.0;
    double dBottomGuideZ = 0.0;
    double dWallThickness = 1.0;
    double dFloorThickness = 1.0;
    double dCeilingThickness = 1.0;
};
extern PlanSettings g_PlanSettings;

// The stored keys in the order they are read and written: the grid size as text, six
// integers, five more texts.
struct PlanSettingKey {
    const char* name;
    bool bInteger;
};
inline constexpr PlanSettingKey kPlanSettingKeys[] = {
    {"Grid Size", false},      {"Grid Visible", true},     {"Grid Active", true},     {"Grid Snap", true},
    {"Grid Color", true},      {"Top Guide", true},        {"Bottomp Guide", true},   {"Top Guide Z", false},
    {"Bottom Guide Z", false}, {"Wall Thickness", false},  {"Floor Thickness", false}, {"Ceiling Thickness", false},
};

// The profile is a file outside the program's control: a value is stored only when it passes
// its check, else the setting keeps what it had. Texts are read locale-independently and must
// be a whole finite number. A grid size must be above 0, a grid snap at least 1, a thickness
// not negative and a guide height within -1000 … 1000; a flag is TRUE for any non-zero value;
// the grid colour keeps all its bits. Returns whether the value was stored.
bool StorePlanSettingInt(PlanSettings& s, std::string_view key, int value);
// An empty text keeps the setting without complaint.
bool StorePlanSettingText(PlanSettings& s, std::string_view key, std::string_view text);

// What is written for an integer key, and for a text key (8 significant digits: "1." for 1.0,
// "0.25"). Unknown keys give 0 and "".
int PlanSettingInt(const PlanSettings& s, std::string_view key);
std::string PlanSettingText(const PlanSettings& s, std::string_view key);

// Grid snapping to multiples of grid size / grid snap, halves up; nothing while the grid is
// inactive. A value whose step count does not fit in 32 bits, or is not finite, stays as it is.
void SnapToGrid(CPoint2D& p);
void SnapToGrid(CVector3& p);
void SnapToGrid(double& c);
// The snapping step (grid size / grid snap), 0 when snapping is off or the step is unusable.
double SnapStep();
// Whether new shapes take their height from the guides: both guides shown, at least 0.01 apart
// (the spacing the guides themselves keep).
bool UseGuideSpan();
// To half steps.
void SnapToHalfGrid(CPoint2D& p);
void SnapRectToGrid(CPoint2D corners[2]);

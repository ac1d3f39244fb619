#pragma once

class CKvaApp;

// Fills the settings steps of the frame's neighbours: the plan (third), the galleries
// (fourth), the 3D view (fifth), the tiling (seventh), the paint bar (eighth) and the colour
// bar (ninth).
void RegisterFrameSettingsSteps(CKvaApp& app);

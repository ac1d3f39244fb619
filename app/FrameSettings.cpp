/*
 * Connects six modules' load and save functions to the application's settings table, which must
 * already hold its steps, since an index beyond its end is ignored.
 */
#include "app/FrameSettings.h"

#include "app/KvaApp.h"
#include "gallery/GallerySettings.h"
#include "painter/ColorBar.h"
#include "painter/PaintBar.h"
#include "plan/Plan.h"
#include "texmap/TilingSettings.h"
#include "view3d/WorldView.h"

void RegisterFrameSettingsSteps(CKvaApp& app)
{
    // Each call replaces both halves of its slot; the running order comes from the step's index,
    // not from the order here.
    app.SetSettingsStep(CKvaApp::kPlanSettings, &CPlan::LoadSettings, &CPlan::SaveSettings);
    app.SetSettingsStep(CKvaApp::kGallerySettings, &LoadGallerySettings, &SaveGallerySettings);
    app.SetSettingsStep(CKvaApp::kWorldViewSettings, &CWorldView::LoadSettings, &CWorldView::SaveSettings);
    app.SetSettingsStep(CKvaApp::kTilingSettings, &LoadTilingSettings, &SaveTilingSettings);
    app.SetSettingsStep(CKvaApp::kPaintBarSettings, &CPaintBar::LoadSettings, &CPaintBar::SaveSettings);
    app.SetSettingsStep(CKvaApp::kColorBarSettings, &CColorBar::LoadSettings, &CColorBar::SaveSettings);
}

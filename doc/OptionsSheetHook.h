#pragma once

#include <functional>

// The windows' Properties commands open the application's Options sheet on their own page;
// the application fills the opener in. Empty: the command does nothing.
inline constexpr int kOptionsPagePlan = 2;
inline constexpr int kOptionsPageCamera = 3;
inline constexpr int kOptionsPageTextureMapper = 5;

std::function<void(int nPage)>& OptionsSheetOpener();
// Runs the opener, if there is one, with the page index.
void OpenOptionsPage(int nPage);

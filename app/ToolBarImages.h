#pragma once

// The toolbar button images, loaded around the creation of toolbars by a layout. The buttons
// show their texts until the images come; until then both calls do nothing.
inline void LoadToolBarImages() {}
inline void FreeToolBarImages() {}

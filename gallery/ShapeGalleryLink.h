#pragma once

// Registers the Shapes gallery bar with the document library when nothing else is registered,
// so that recorded shapes are saved into it: the registration answers for whatever Shapes bar
// the gallery settings hold at the time of each call, and for none while there is no bar.
void RegisterShapeGalleryLink();

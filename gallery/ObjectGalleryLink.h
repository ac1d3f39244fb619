#pragma once

// Registers the Objects gallery bar with the document library when nothing else is registered, so that the document's
// object dialogs save into it: the registration answers for whatever Objects bar the gallery
// settings hold at the time of each call, and for none while there is no bar.
void RegisterObjectGalleryLink();
// The same for the Pictures (kind 0) and Textures (kind 1) galleries, which the painter files
// its images into.
void RegisterImageGalleryLinks();

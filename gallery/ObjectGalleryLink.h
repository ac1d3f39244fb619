#pragma once

// Registers the Objects gallery bar with the document library when nothing else is registered, so that the document's
// object dialogs save into it: the registration answers for whatever Objects bar the gallery
// settings hold at the time of each call, and for none while there is no bar.
void RegisterObjectGalleryLink();

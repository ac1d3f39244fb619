#pragma once

#include <cstdint>
#include <memory>

#include "model/Face.h"
#include "model/UndoManager.h"

// The undoable setters of a face. Each records its action with keep = the face's live flag;
// the action holds the new value and every Exchange swaps it with the face's.

void SetFaceColor(CFace& face, CColorRGB color);
// The caller passes a handle with a reference taken for the face (or null); the action owns
// whichever reference it holds and releases it when it is destroyed.
void SetFaceTexture(CFace& face, TextureHandle handle);
// Sets the second colour and turns it on.
void SetFaceColor2(CFace& face, CColorRGB color);
// Turns the second colour off, keeping its value.
void ClearFaceColor2(CFace& face);
// Sets the mask and turns it on.
void SetFaceMask(CFace& face, const CFaceMask& mask);
// Turns the mask off, keeping its pattern.
void ClearFaceMask(CFace& face);
void SetFaceExtra(CFace& face, uint32_t extra1, uint32_t extra2);
// The face takes ownership of the mapping given (null removes the mapping).
void SetFaceMapping(CFace& face, std::unique_ptr<TextureMapping> mapping);
void SetFaceMotion(CFace& face, int32_t motion1, int32_t motion2);
void SetFaceMotion2(CFace& face, int32_t value);

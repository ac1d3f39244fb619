#include "model/FaceActions.h"

namespace {

void Record(CFace& face, std::unique_ptr<CUndoAction> action)
{
    AddUndoAction(std::move(action), face.m_live != 0);
}

} // namespace

void SetFaceColor(CFace& face, CColorRGB color)
{
    Record(face, std::make_unique<CFaceColorAction>(&face, color));
}

void SetFaceTexture(CFace& face, TextureHandle handle)
{
    Record(face, std::make_unique<CFaceTextureAction>(&face, handle));
}

void SetFaceColor2(CFace& face, CColorRGB color)
{
    Record(face, std::make_unique<CFaceColor2Action>(&face, color, 1));
}

void ClearFaceColor2(CFace& face)
{
    Record(face, std::make_unique<CFaceColor2Action>(&face, face.m_appearance.color2, 0));
}

void SetFaceMask(CFace& face, const CFaceMask& mask)
{
    Record(face, std::make_unique<CFaceMaskAction>(&face, mask, 1));
}

void ClearFaceMask(CFace& face)
{
    Record(face, std::make_unique<CFaceMaskAction>(&face, face.m_appearance.mask, 0));
}

void SetFaceExtra(CFace& face, uint32_t extra1, uint32_t extra2)
{
    Record(face, std::make_unique<CFaceExtraAction>(&face, extra1, extra2));
}

void SetFaceMapping(CFace& face, std::unique_ptr<TextureMapping> mapping)
{
    Record(face, std::make_unique<CFaceMappingAction>(&face, std::move(mapping)));
}

void SetFaceMotion(CFace& face, int32_t motion1, int32_t motion2)
{
    Record(face, std::make_unique<CFaceMotionAction>(&face, motion1, motion2));
}

void SetFaceMotion2(CFace& face, int32_t value)
{
    Record(face, std::make_unique<CFaceMotion2Action>(&face, value));
}

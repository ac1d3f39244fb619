/*
 * Changes a face by swapping: each setter packs the new values into an action and passes it to
 * Record, and the face is written only when the action exchanges them. After that the action holds
 * the former values, so the same exchange serves undo and redo. Actions refer to the face's own
 * fields, so a face must outlive every action kept for it.
 */
#include "model/FaceActions.h"

#include "model/SwapAction.h"

namespace {

// The texture is a counted reference: the action releases the one it holds when it goes.
class CFaceTextureAction final : public CUndoAction {
public:
    // Takes over the caller's reference without adding one.
    CFaceTextureAction(CFace* pFace, TextureHandle handle) : m_pFace(pFace), m_texture(handle) {}
    ~CFaceTextureAction() override { ReleaseTexture(m_texture); }
    // The direction is ignored because a swap undoes itself.
    void Exchange(bool) override { m_pFace->m_appearance.ExchangeTexture(m_texture); }

private:
    CFace* m_pFace;
    TextureHandle m_texture;  // one reference owned by the action
};

void Record(CFace& face, std::unique_ptr<CUndoAction> action)
{
    AddUndoAction(std::move(action), face.m_live != 0);
}

} // namespace

void SetFaceColor(CFace& face, CColorRGB color)
{
    Record(face, MakeSwapAction(std::tie(face.m_appearance.color), {color}));
}

void SetFaceTexture(CFace& face, TextureHandle handle)
{
    Record(face, std::make_unique<CFaceTextureAction>(&face, handle));
}

void SetFaceColor2(CFace& face, CColorRGB color)
{
    CFaceAppearance& a = face.m_appearance;
    // Value and switch travel in one action, so a single undo brings back both.
    Record(face, MakeSwapAction(std::tie(a.color2, a.color2On), {color, uint8_t{1}}));
}

void ClearFaceColor2(CFace& face)
{
    CFaceAppearance& a = face.m_appearance;
    // Passing the present colour makes its half of the swap change nothing; only the switch moves.
    Record(face, MakeSwapAction(std::tie(a.color2, a.color2On), {a.color2, uint8_t{0}}));
}

void SetFaceMask(CFace& face, const CFaceMask& mask)
{
    CFaceAppearance& a = face.m_appearance;
    Record(face, MakeSwapAction(std::tie(a.mask, a.maskOn), {mask, uint8_t{1}}));
}

void ClearFaceMask(CFace& face)
{
    CFaceAppearance& a = face.m_appearance;
    Record(face, MakeSwapAction(std::tie(a.mask, a.maskOn), {a.mask, uint8_t{0}}));
}

void SetFaceExtra(CFace& face, uint32_t extra1, uint32_t extra2)
{
    CFaceAppearance& a = face.m_appearance;
    Record(face, MakeSwapAction(std::tie(a.extra1, a.extra2), {extra1, extra2}));
}

void SetFaceMapping(CFace& face, std::unique_ptr<TextureMapping> mapping)
{
    // The mapping held out of the face is owned by the action.
    Record(face, MakeSwapAction(std::tie(face.m_pMapping), {std::move(mapping)}));
}

void SetFaceMotion(CFace& face, int32_t motion1, int32_t motion2)
{
    // The words are float bits; MotionWordFromSpeed makes them from speeds.
    Record(face, MakeSwapAction(std::tie(face.m_motion[0], face.m_motion[1]), {motion1, motion2}));
}

void SetFaceMotion2(CFace& face, int32_t value)
{
    Record(face, MakeSwapAction(std::tie(face.m_motion2), {value}));
}

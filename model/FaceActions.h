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

class CFaceColorAction final : public CUndoAction {
public:
    CFaceColorAction(CFace* pFace, CColorRGB color) : m_pFace(pFace), m_color(color) {}
    void Exchange(bool) override { std::swap(m_pFace->m_appearance.color, m_color); }

private:
    CFace* m_pFace;
    CColorRGB m_color;
};

class CFaceTextureAction final : public CUndoAction {
public:
    CFaceTextureAction(CFace* pFace, TextureHandle handle) : m_pFace(pFace), m_texture(handle) {}
    ~CFaceTextureAction() override { ReleaseTexture(m_texture); }
    void Exchange(bool) override { m_pFace->m_appearance.ExchangeTexture(m_texture); }

private:
    CFace* m_pFace;
    TextureHandle m_texture;  // one reference owned by the action
};

class CFaceColor2Action final : public CUndoAction {
public:
    CFaceColor2Action(CFace* pFace, CColorRGB color, uint8_t on) : m_pFace(pFace), m_color(color), m_on(on) {}
    void Exchange(bool) override
    {
        std::swap(m_pFace->m_appearance.color2, m_color);
        std::swap(m_pFace->m_appearance.color2On, m_on);
    }

private:
    CFace* m_pFace;
    CColorRGB m_color;
    uint8_t m_on;
};

class CFaceMaskAction final : public CUndoAction {
public:
    CFaceMaskAction(CFace* pFace, const CFaceMask& mask, uint8_t on) : m_pFace(pFace), m_mask(mask), m_on(on) {}
    void Exchange(bool) override
    {
        std::swap(m_pFace->m_appearance.mask, m_mask);
        std::swap(m_pFace->m_appearance.maskOn, m_on);
    }

private:
    CFace* m_pFace;
    CFaceMask m_mask;
    uint8_t m_on;
};

class CFaceExtraAction final : public CUndoAction {
public:
    CFaceExtraAction(CFace* pFace, uint32_t extra1, uint32_t extra2) : m_pFace(pFace), m_extra1(extra1), m_extra2(extra2) {}
    void Exchange(bool) override
    {
        std::swap(m_pFace->m_appearance.extra1, m_extra1);
        std::swap(m_pFace->m_appearance.extra2, m_extra2);
    }

private:
    CFace* m_pFace;
    uint32_t m_extra1;
    uint32_t m_extra2;
};

class CFaceMappingAction final : public CUndoAction {
public:
    CFaceMappingAction(CFace* pFace, std::unique_ptr<TextureMapping> mapping)
        : m_pFace(pFace), m_pMapping(std::move(mapping)) {}
    void Exchange(bool) override { std::swap(m_pFace->m_pMapping, m_pMapping); }

private:
    CFace* m_pFace;
    std::unique_ptr<TextureMapping> m_pMapping;  // owned while held
};

class CFaceMotionAction final : public CUndoAction {
public:
    CFaceMotionAction(CFace* pFace, int32_t motion1, int32_t motion2) : m_pFace(pFace), m_motion{motion1, motion2} {}
    void Exchange(bool) override
    {
        std::swap(m_pFace->m_motion[0], m_motion[0]);
        std::swap(m_pFace->m_motion[1], m_motion[1]);
    }

private:
    CFace* m_pFace;
    int32_t m_motion[2];
};

class CFaceMotion2Action final : public CUndoAction {
public:
    CFaceMotion2Action(CFace* pFace, int32_t value) : m_pFace(pFace), m_value(value) {}
    void Exchange(bool) override { std::swap(m_pFace->m_motion2, m_value); }

private:
    CFace* m_pFace;
    int32_t m_value;
};

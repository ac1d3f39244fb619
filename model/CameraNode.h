#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/SceneNode.h"

class CCameraNode final : public CSceneNode {
public:
    CCameraNode() : CSceneNode(kNodeCamera) {}

    // Same frame and angle; the name unless this is the free camera; never free.
    std::unique_ptr<CSceneNode> Clone() const override;

    // The camera's placement in its parent's coordinates.
    const CFrame& GetFrame() const { return m_frame; }
    void SetFrame(const CFrame& frame) { m_frame = frame; }
    // The field of view: the height of the visible field at unit distance in front of the eye
    // (2 tan of half the vertical angle), not an angle; the scene library converts VRML's angle.
    double GetViewAngle() const { return m_viewAngle; }
    void SetViewAngle(double angle) { m_viewAngle = angle; }
    const std::optional<std::string>& GetName() const { return m_name; }
    // Replaces the name with a copy (nullopt clears it); not recorded, no uniqueness test.
    void SetName(std::optional<std::string_view> name) { m_name = name; }
    // The navigation camera the document keeps as the root's first child.
    bool IsFree() const { return m_free != 0; }
    void SetFree(bool value) { m_free = value ? 1 : 0; }

private:
    CFrame m_frame = kIdentityFrame;
    double m_viewAngle = 0.75;
    std::optional<std::string> m_name;
    int32_t m_free = 0;
};

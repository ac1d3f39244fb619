/*
 * Duplicates a camera into a new node that the caller owns.
 */
#include "model/CameraNode.h"

std::unique_ptr<CSceneNode> CCameraNode::Clone() const
{
    auto copy = std::make_unique<CCameraNode>();
    copy->m_frame = m_frame;
    copy->m_viewAngle = m_viewAngle;
    if (!IsFree())
        copy->m_name = m_name;
    return copy;
}

/*
 * Each Exchange swaps stored and current values, so a second one restores the first state.
 */
#include "model/NodeActions.h"

void CPositAction::Exchange(bool)
{
    CPositNode& node = *m_pNode;
    switch (m_kind) {
    case kName:
        std::swap(node.m_name, m_first);
        break;
    case kUrl:
        std::swap(node.m_url, m_first);
        std::swap(node.m_urlDescription, m_second);
        break;
    case kSound:
        std::swap(node.m_sound, m_first);
        break;
    case kFrame:
        // One-time skip: the first Exchange leaves both frames as they are.
        if (m_skipFirst) {
            m_skipFirst = false;
            break;
        }
        std::swap(node.m_frame, m_frame);
        break;
    }
}

/*
 * Finds the handler for a command id by walking the chain of per-class tables, and runs a command
 * in two passes: the update handler first, then the command handler if the command is still
 * enabled. The command being run is kept in one static record for its handler to read.
 */
#include "platform/CmdTarget.h"

#include "platform/CmdUI.h"

namespace {

CCommandMessage& CurrentCommand()
{
    static CCommandMessage current;
    return current;
}

} // namespace

const CCmdTable& CCmdTarget::ThisCommandTable()
{
    // The null base ends the walk in OnCmdMsg.
    static const CCmdTable table(nullptr, {});
    return table;
}

const CCmdTable* CCmdTarget::GetCommandTable() const
{
    return &ThisCommandTable();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const bool update = nCode == CN_UPDATE_COMMAND_UI;
    for (const CCmdTable* table = GetCommandTable(); table != nullptr; table = table->m_pBase) {
        for (const CCmdEntry& entry : table->m_entries) {
            if (nID < entry.nID || nID > entry.nLastID)
                continue;
            if (entry.kind == CCmdEntry::Kind::Control) {
                if (update || entry.nCode != nCode)
                    continue;
            } else if ((entry.kind == CCmdEntry::Kind::Update) != update || (!update && nCode != CN_COMMAND)) {
                continue;
            }
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            // The first matching entry ends the search, so a derived class's entry replaces its
            // base's. Even when the handler returns FALSE, the base tables are not tried.
            if (!update)
                return entry.handler(*this, nID, nullptr);
            // An update handler may ask that the update go on to the next target.
            auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
            pCmdUI->m_bContinueRouting = FALSE;
            entry.handler(*this, nID, pCmdUI);
            const BOOL handled = !pCmdUI->m_bContinueRouting;
            pCmdUI->m_bContinueRouting = FALSE;
            return handled;
        }
    }
    return FALSE;
}

const CCommandMessage& AfxGetCurrentCommand()
{
    return CurrentCommand();
}

BOOL AfxDispatchCommand(CCmdTarget* pTarget, UINT nID, UINT nCode, UINT nCount)
{
    if (pTarget == nullptr)
        return FALSE;
    CCmdUI state;
    state.m_nID = nID;
    pTarget->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    if (!state.m_bEnabled)
        return FALSE;

    // A handler may dispatch another command; putting the record back lets the outer handler still
    // read its own id, code and count afterwards.
    const CCommandMessage saved = CurrentCommand();
    CurrentCommand() = {nID, nCode, nCount};
    const BOOL handled = pTarget->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
    CurrentCommand() = saved;
    return handled;
}

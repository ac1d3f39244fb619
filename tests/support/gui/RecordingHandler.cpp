/*
 * Logs each command message that reaches the handler and answers from its set of ids. Events are
 * stored whether answered or not, and the log's queries filter them by id and code, leaving probes
 * out. Handlers hold the log by reference, so it must outlive them.
 */
#include "tests/support/gui/RecordingHandler.h"

#include "platform/CmdUI.h"

std::vector<std::string> CRoutingLog::Asked(UINT nID, int nCode) const
{
    std::vector<std::string> who;
    for (const CRoutingEvent& event : m_events)
        if (event.nID == nID && event.nCode == nCode && !event.probe)
            who.push_back(event.who);
    return who;
}

std::vector<std::string> CRoutingLog::Answered(UINT nID, int nCode) const
{
    std::vector<std::string> who;
    for (const CRoutingEvent& event : m_events)
        if (event.nID == nID && event.nCode == nCode && !event.probe && event.answered)
            who.push_back(event.who);
    return who;
}

BOOL CRecordingHandler::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    CRoutingEvent event{m_name, nID, nCode, pHandlerInfo != nullptr, m_handled.count(nID) != 0,
                        AfxGetCurrentCommand().nCode};
    m_log.Add(event);
    if (!event.answered)
        return FALSE;
    // A probe is only told which target would handle the id; nothing is enabled.
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra != nullptr)
        static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
    return TRUE;
}

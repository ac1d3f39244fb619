#pragma once

#include "platform/CmdTarget.h"

#include <set>
#include <string>
#include <vector>

// What reached a command target: who was asked, for which id, whether it was a command or an
// update, whether the caller only asked if a handler exists, and whether it answered.
struct CRoutingEvent {
    std::string who;
    UINT nID = 0;
    int nCode = CN_COMMAND;
    bool probe = false;
    bool answered = false;
    // For a command that ran: the code it carried (0 menu or button, 1 key).
    UINT nCmdCode = 0;
};

class CRoutingLog {
public:
    // Adds an event; the caller may fill in the answer afterwards.
    CRoutingEvent& Add(CRoutingEvent event) { return m_events.emplace_back(std::move(event)); }
    void Clear() { m_events.clear(); }
    const std::vector<CRoutingEvent>& Events() const { return m_events; }
    // The targets asked for nID with nCode (probes left out), in order.
    std::vector<std::string> Asked(UINT nID, int nCode = CN_COMMAND) const;
    // The targets that answered nID with nCode (probes left out).
    std::vector<std::string> Answered(UINT nID, int nCode = CN_COMMAND) const;

private:
    std::vector<CRoutingEvent> m_events;
};

// A command target that records every command and update reaching it and handles the ids it is
// given: it runs their commands and enables their updates. Install it in a window with
// CHandlerSlot::InstallHandler, or put it in the place of a target.
class CRecordingHandler : public CCmdTarget {
public:
    CRecordingHandler(std::string name, CRoutingLog& log, std::set<UINT> handled = {})
        : m_name(std::move(name)), m_log(log), m_handled(std::move(handled)) {}

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    std::string m_name;
    CRoutingLog& m_log;

public:
    std::set<UINT> m_handled;
};

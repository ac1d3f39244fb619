#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <initializer_list>
#include <vector>

class CCmdUI;
class CCmdTarget;

// Notification codes given to OnCmdMsg.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

// Command codes carried by a command: 0 for a menu, a button or a posted command, 1 for an
// accelerator.
inline constexpr UINT CMD_CODE_MENU = 0;
inline constexpr UINT CMD_CODE_ACCELERATOR = 1;

// Filled by OnCmdMsg when the caller only asks whether a handler would take a command.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

// The command being run: its id, its code and the count word that the undo and redo buttons
// use for the number of steps.
struct CCommandMessage {
    UINT nID = 0;
    UINT nCode = CMD_CODE_MENU;
    UINT nCount = 0;
};

// One entry of a command table: a single id (first == last) or an inclusive range.
struct CCmdEntry {
    enum class Kind {
        Command,     // runs and counts as handled
        CommandEx,   // runs and returns whether it handled the command
        Update,      // an update handler for the command's user-interface element
        Control,     // a control's notification: answers only its id with its code nCode
    };
    UINT nID = 0;
    UINT nLastID = 0;
    Kind kind = Kind::Command;
    std::function<BOOL(CCmdTarget& target, UINT nID, CCmdUI* pCmdUI)> handler;
    int nCode = CN_COMMAND;  // Control entries only
};

// A class's command table, chained to its base class's table.
class CCmdTable {
public:
    CCmdTable(const CCmdTable* pBase, std::initializer_list<CCmdEntry> entries)
        : m_pBase(pBase), m_entries(entries) {}

    const CCmdTable* m_pBase;
    std::vector<CCmdEntry> m_entries;
};

// An object that takes commands through per-class command tables.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Searches this object's own tables (its class's and its base classes') for nID: with
    // CN_COMMAND runs the command handler (or, when pHandlerInfo is given, only reports that
    // one exists), with CN_UPDATE_COMMAND_UI calls the update handler with pExtra as the
    // CCmdUI, with any other code runs the ON_CONTROL entry of that id and code. Classes that
    // route commands further override this.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    static const CCmdTable& ThisCommandTable();
    virtual const CCmdTable* GetCommandTable() const;
};

// The command now being run (valid inside command handlers).
const CCommandMessage& AfxGetCurrentCommand();

// Runs a command the way menus, buttons, accelerators and posts do: the command's update
// handler is asked first through a test CCmdUI, and a disabled command is not run. Returns
// whether a handler took the command.
BOOL AfxDispatchCommand(CCmdTarget* pTarget, UINT nID, UINT nCode = CMD_CODE_MENU, UINT nCount = 0);

// Entry makers; T is the class whose table holds the entry.
template <class T>
CCmdEntry CmdEntryCommand(UINT first, UINT last, void (T::*pmf)())
{
    return {first, last, CCmdEntry::Kind::Command,
            [pmf](CCmdTarget& target, UINT, CCmdUI*) { (static_cast<T&>(target).*pmf)(); return TRUE; }};
}

template <class T>
CCmdEntry CmdEntryCommandRange(UINT first, UINT last, void (T::*pmf)(UINT))
{
    return {first, last, CCmdEntry::Kind::Command,
            [pmf](CCmdTarget& target, UINT nID, CCmdUI*) { (static_cast<T&>(target).*pmf)(nID); return TRUE; }};
}

template <class T>
CCmdEntry CmdEntryCommandEx(UINT first, UINT last, BOOL (T::*pmf)(UINT))
{
    return {first, last, CCmdEntry::Kind::CommandEx,
            [pmf](CCmdTarget& target, UINT nID, CCmdUI*) { return (static_cast<T&>(target).*pmf)(nID); }};
}

template <class T>
CCmdEntry CmdEntryControl(int nCode, UINT nID, void (T::*pmf)())
{
    return {nID, nID, CCmdEntry::Kind::Control,
            [pmf](CCmdTarget& target, UINT, CCmdUI*) { (static_cast<T&>(target).*pmf)(); return TRUE; }, nCode};
}

template <class T>
CCmdEntry CmdEntryUpdate(UINT first, UINT last, void (T::*pmf)(CCmdUI*))
{
    return {first, last, CCmdEntry::Kind::Update,
            [pmf](CCmdTarget& target, UINT, CCmdUI* pCmdUI) { (static_cast<T&>(target).*pmf)(pCmdUI); return TRUE; }};
}

// Command tables read as lists of handlers:
//
//   class CMyFrame : public QMainWindow, public CCmdTarget { DECLARE_COMMAND_TABLE() ... };
//
//   BEGIN_COMMAND_TABLE(CMyFrame, CCmdTarget)
//       ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
//       ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileOpen)
//   END_COMMAND_TABLE()
#define DECLARE_COMMAND_TABLE()                                                                    \
public:                                                                                            \
    static const CCmdTable& ThisCommandTable();                                                    \
    const CCmdTable* GetCommandTable() const override;

#define BEGIN_COMMAND_TABLE(theClass, baseClass)                                                   \
    const CCmdTable* theClass::GetCommandTable() const { return &theClass::ThisCommandTable(); }   \
    const CCmdTable& theClass::ThisCommandTable()                                                  \
    {                                                                                              \
        using ThisClass = theClass;                                                                \
        static const CCmdTable table(&baseClass::ThisCommandTable(), {

#define END_COMMAND_TABLE()                                                                        \
        });                                                                                        \
        return table;                                                                              \
    }

#define ON_COMMAND(id, memberFxn) CmdEntryCommand<ThisClass>(id, id, &ThisClass::memberFxn),
#define ON_COMMAND_RANGE(first, last, memberFxn)                                                   \
    CmdEntryCommandRange<ThisClass>(first, last, &ThisClass::memberFxn),
#define ON_COMMAND_EX(id, memberFxn) CmdEntryCommandEx<ThisClass>(id, id, &ThisClass::memberFxn),
#define ON_COMMAND_EX_RANGE(first, last, memberFxn)                                                \
    CmdEntryCommandEx<ThisClass>(first, last, &ThisClass::memberFxn),
// A control's notification (a tab strip's selection, code 1, or double click, code 2), sent
// to the owner as OnCmdMsg(id, code). Ordinary command entries answer only CN_COMMAND.
#define ON_CONTROL(code, id, memberFxn) CmdEntryControl<ThisClass>(code, id, &ThisClass::memberFxn),
#define ON_UPDATE_COMMAND_UI(id, memberFxn) CmdEntryUpdate<ThisClass>(id, id, &ThisClass::memberFxn),
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, memberFxn)                                         \
    CmdEntryUpdate<ThisClass>(first, last, &ThisClass::memberFxn),

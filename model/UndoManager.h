#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// The undo log every edit goes through: actions, named groups, bounded undo and redo
// histories, and the state number behind the document's modified flag.

class CUndoList;

// One undoable change. The first Exchange performs it; each later Exchange swaps the live
// state of the changed object with the state the action holds, so one call both undoes and
// redoes. An action frees what it holds at the moment it is destroyed, and touches no other
// object, so a log may be cleared after the scene it recorded is gone.
class CUndoAction {
public:
    CUndoAction() = default;
    CUndoAction(const CUndoAction&) = delete;
    CUndoAction& operator=(const CUndoAction&) = delete;
    virtual ~CUndoAction() = default;

    // keep tells the first call whether the action will be kept in a history; an action that
    // is not kept is deleted right after that call and need store nothing for a later swap.
    virtual void Exchange(bool keep) = 0;
    // The string id of the action's name; only groups have one.
    virtual uint32_t GetNameId() const { return 0; }

private:
    friend class CUndoList;
    CUndoAction* m_pOlder = nullptr;
    CUndoAction* m_pNewer = nullptr;
};

// A history list that owns its actions, newest to oldest, with an optional bound.
class CUndoList {
public:
    static constexpr int32_t kDefaultLimit = 25;

    explicit CUndoList(int32_t limit = kDefaultLimit) : m_limit(limit) {}
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;
    ~CUndoList() { RemoveAll(); }

    // The action becomes the newest; past the limit the oldest is deleted. Returns the count.
    int32_t Push(std::unique_ptr<CUndoAction> action);
    // Unlinks and returns the newest action; null when the list is empty.
    std::unique_ptr<CUndoAction> Pop();
    // Deletes every action, newest first.
    void RemoveAll();
    // Stores the limit (negative: unlimited) and trims the oldest actions down to it.
    void SetLimit(int32_t limit);

    int32_t GetLimit() const { return m_limit; }
    int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    CUndoAction* GetNewest() const { return m_pNewest; }
    CUndoAction* GetOldest() const { return m_pOldest; }
    // The i-th action from the newest (0 is the newest); null past the end.
    CUndoAction* GetAt(int32_t index) const;
    static CUndoAction* GetOlder(const CUndoAction* action) { return action->m_pOlder; }

private:
    void TrimToLimit();
    std::unique_ptr<CUndoAction> UnlinkOldest();

    int32_t m_count = 0;
    int32_t m_limit;
    CUndoAction* m_pNewest = nullptr;
    CUndoAction* m_pOldest = nullptr;
};

class CUndoManager;

// A named group of actions: one entry of the history per user operation.
class CUndoGroup final : public CUndoAction {
public:
    CUndoGroup(uint32_t nameId, CUndoGroup* pOuter, CUndoList* pSaved)
        : m_nameId(nameId), m_pOuterGroup(pOuter), m_pSavedList(pSaved) {}

    // Exchanges every action newest first; when kept, the order is reversed for the next call,
    // so undo runs newest first and redo oldest first. Not kept: each is deleted after.
    void Exchange(bool keep) override;
    uint32_t GetNameId() const override { return m_nameId; }

    CUndoList& GetOwnList() { return *m_pOwnList; }
    const CUndoList& GetOwnList() const { return *m_pOwnList; }

private:
    friend class CUndoManager;
    uint32_t m_nameId;
    std::unique_ptr<CUndoList> m_pOwnList = std::make_unique<CUndoList>(-1);
    CUndoGroup* m_pOuterGroup;
    CUndoList* m_pSavedList;
};

// The newest action of every outermost group: swaps the manager's state number.
class CUndoCounterAction final : public CUndoAction {
public:
    CUndoCounterAction(CUndoManager* pManager, uint32_t number) : m_pManager(pManager), m_number(number) {}
    void Exchange(bool keep) override;

private:
    CUndoManager* m_pManager;
    uint32_t m_number;
};

class CUndoManager {
public:
    CUndoManager() = default;
    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;
    // Closes any groups still open as Clear does, then deletes both histories.
    ~CUndoManager();

    // Performs the action. Kept: it joins the current list; outside any group the redo list is
    // emptied. Not kept: it is deleted at once and no state of the manager is touched, which
    // makes this safe from any thread and from inside action and node destructors.
    void AddAction(std::unique_ptr<CUndoAction> action, bool keep);

    void BeginGroup(uint32_t nameId);
    // Closes the innermost group (nothing without one). An outermost group with actions receives the next state
    // number through a counter action, reaches the undo list and empties the redo list; an
    // empty group leaves no trace.
    void EndGroup();
    // Closes the innermost group by undoing and discarding its actions.
    void AbortGroup();

    // Callers test GetUndoCount or GetRedoCount first; on an empty list nothing happens.
    void Undo();
    void Redo();

    int32_t GetUndoCount() const { return m_pCurrentList->GetCount(); }
    int32_t GetRedoCount() const { return m_redoList.GetCount(); }
    // The name of the i-th entry, 0 the newest; i must be below the count.
    uint32_t GetUndoNameId(int32_t index) const;
    uint32_t GetRedoNameId(int32_t index) const;

    // Closes every open group without undoing it, then empties both histories. The state
    // numbers are unchanged.
    void Clear();

    // The "UndoSize" setting: the same limit for the undo and the redo list; 0 or less keeps
    // nothing.
    void SetLimit(int32_t limit);
    int32_t GetLimit() const { return m_undoList.GetLimit(); }

    uint32_t GetState() const { return m_state; }
    bool IsGroupOpen() const { return m_pOpenGroup != nullptr; }
    const CUndoList& GetUndoList() const { return m_undoList; }
    const CUndoList& GetRedoList() const { return m_redoList; }

private:
    friend class CUndoCounterAction;
    // Closes the innermost group (there must be one) and hands it back with its actions,
    // unperformed; the list it was opened on becomes current again.
    std::unique_ptr<CUndoGroup> CloseInnermostGroup();

    uint32_t m_state = 0;
    uint32_t m_nextState = 1;
    CUndoGroup* m_pOpenGroup = nullptr;
    CUndoList m_undoList;
    CUndoList m_redoList;
    CUndoList* m_pCurrentList = &m_undoList;
};

// The process-wide current undo log. Set explicitly: by start-up to the application's log,
// and by object edit mode to its own log and back; constructing a manager changes nothing.
// Null until someone sets it.
CUndoManager* GetCurrentUndoManager();
void SetCurrentUndoManager(CUndoManager* pManager);

// How every edit of the scene model records itself: keep is the live flag of the object it
// changes. A kept action goes to the current manager; an action that is not kept (or finds no
// current manager) is performed and deleted on the spot, touching no manager, so previews and
// thumbnails can edit their private trees on any thread.
void AddUndoAction(std::unique_ptr<CUndoAction> action, bool keep);

// AddUndoAction for an action of type Action built from args. One that is not kept lives only
// for its one Exchange, so it is made on the stack: cloning a large face set performs one such
// action per face and hole.
template <class Action, class... Args>
void AddUndoActionOf(bool keep, Args&&... args)
{
    if (keep && GetCurrentUndoManager()) {
        AddUndoAction(std::make_unique<Action>(std::forward<Args>(args)...), true);
        return;
    }
    Action action(std::forward<Args>(args)...);
    action.Exchange(false);
}

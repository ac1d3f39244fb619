/*
 * Performs edits and logs them so that they can be swapped back and forth. A kept action is
 * exchanged first and then pushed on the current list, which is the undo history or, while a group
 * is open, that group's own list. Undo and Redo pop the newest entry, exchange it and hand it to
 * the opposite side. Groups nest by remembering the list and group they replaced, and an outermost
 * group that has actions also carries the manager's state number.
 */
#include "model/UndoManager.h"

// ---- CUndoList ----

int32_t CUndoList::Push(std::unique_ptr<CUndoAction> action)
{
    // From here the list owns the action through raw links, until Pop or UnlinkOldest wraps it in
    // a unique_ptr again.
    CUndoAction* p = action.release();
    p->m_pOlder = m_pNewest;
    p->m_pNewer = nullptr;
    if (m_pNewest)
        m_pNewest->m_pNewer = p;
    else
        m_pOldest = p;
    m_pNewest = p;
    ++m_count;
    // With a limit of 0 this deletes the action just pushed, so p must not be used below and the
    // returned count is 0.
    TrimToLimit();
    return m_count;
}

std::unique_ptr<CUndoAction> CUndoList::Pop()
{
    CUndoAction* p = m_pNewest;
    if (!p)
        return nullptr;
    m_pNewest = p->m_pOlder;
    if (m_pNewest)
        m_pNewest->m_pNewer = nullptr;
    else
        m_pOldest = nullptr;
    p->m_pOlder = p->m_pNewer = nullptr;
    --m_count;
    return std::unique_ptr<CUndoAction>(p);
}

std::unique_ptr<CUndoAction> CUndoList::UnlinkOldest()
{
    CUndoAction* p = m_pOldest;
    if (!p)
        return nullptr;
    m_pOldest = p->m_pNewer;
    if (m_pOldest)
        m_pOldest->m_pOlder = nullptr;
    else
        m_pNewest = nullptr;
    p->m_pOlder = p->m_pNewer = nullptr;
    --m_count;
    return std::unique_ptr<CUndoAction>(p);
}

void CUndoList::RemoveAll()
{
    // Each action is unlinked before it is destroyed: its destructor may record unkept
    // actions of its own, which must find the list consistent.
    while (std::unique_ptr<CUndoAction> p = Pop())
        p.reset();
}

void CUndoList::SetLimit(int32_t limit)
{
    m_limit = limit;
    TrimToLimit();
}

void CUndoList::TrimToLimit()
{
    // A negative limit skips the loop. With a limit of 25, the 26th push drops one action from the
    // old end.
    while (m_limit >= 0 && m_count > m_limit)
        UnlinkOldest().reset();
}

CUndoAction* CUndoList::GetAt(int32_t index) const
{
    if (index < 0)
        return nullptr;
    CUndoAction* p = m_pNewest;
    for (; p && index > 0; --index)
        p = p->m_pOlder;
    return p;
}

// ---- CUndoGroup, CUndoCounterAction ----

void CUndoGroup::Exchange(bool keep)
{
    if (!keep) {
        while (std::unique_ptr<CUndoAction> p = m_pOwnList->Pop())
            p->Exchange(false);
        return;
    }
    // Actions A, B, C are popped as C, B, A, which leaves A newest here, so the next call runs A,
    // B, C. The limit of -1 keeps Push from trimming part of the group away.
    auto reversed = std::make_unique<CUndoList>(-1);
    while (std::unique_ptr<CUndoAction> p = m_pOwnList->Pop()) {
        p->Exchange(true);
        reversed->Push(std::move(p));
    }
    m_pOwnList = std::move(reversed);
}

void CUndoCounterAction::Exchange(bool)
{
    // With state 0 and held number 1, the first call gives state 1 and holds 0; undo brings back 0
    // and redo 1.
    const uint32_t held = m_number;
    m_number = m_pManager->m_state;
    m_pManager->m_state = held;
}

// ---- CUndoManager ----

CUndoManager::~CUndoManager()
{
    Clear();
}

void CUndoManager::AddAction(std::unique_ptr<CUndoAction> action, bool keep)
{
    // The edit is made before the action is stored, so it takes effect even when a limit of 0
    // makes Push delete the action.
    action->Exchange(keep);
    if (!keep)
        return;
    m_pCurrentList->Push(std::move(action));
    // Inside a group the redo history stays until the outermost group closes with actions,
    // so an aborted group leaves it untouched.
    if (!m_pOpenGroup)
        m_redoList.RemoveAll();
}

void CUndoManager::BeginGroup(uint32_t nameId)
{
    auto group = std::make_unique<CUndoGroup>(nameId, m_pOpenGroup, m_pCurrentList);
    m_pOpenGroup = group.release();  // owned by the manager until it is closed
    m_pCurrentList = &m_pOpenGroup->GetOwnList();
}

void CUndoManager::EndGroup()
{
    if (!m_pOpenGroup)
        return;
    const bool empty = m_pOpenGroup->GetOwnList().IsEmpty();
    if (!empty && !m_pOpenGroup->m_pOuterGroup) {
        // Added while the group is still open, so the counter lands in the group's own list as its
        // newest action. Undo does not turn m_nextState back: after state 1 is undone to 0, the
        // next group gets 2, not 1 again.
        AddAction(std::make_unique<CUndoCounterAction>(this, m_nextState++), true);
        m_redoList.RemoveAll();
    }
    std::unique_ptr<CUndoGroup> group = CloseInnermostGroup();
    if (!empty)
        m_pCurrentList->Push(std::move(group));
}

void CUndoManager::AbortGroup()
{
    if (!m_pOpenGroup)
        return;
    // Closing first makes the outer list current before the actions are reversed. No counter was
    // added, so the state number stays as it was.
    std::unique_ptr<CUndoGroup> group = CloseInnermostGroup();
    if (!group->GetOwnList().IsEmpty())
        group->Exchange(false);
}

std::unique_ptr<CUndoGroup> CUndoManager::CloseInnermostGroup()
{
    std::unique_ptr<CUndoGroup> group(m_pOpenGroup);
    m_pCurrentList = group->m_pSavedList;
    m_pOpenGroup = group->m_pOuterGroup;
    return group;
}

void CUndoManager::Undo()
{
    std::unique_ptr<CUndoAction> action = m_pCurrentList->Pop();
    if (!action)
        return;
    action->Exchange(true);
    m_redoList.Push(std::move(action));
}

void CUndoManager::Redo()
{
    std::unique_ptr<CUndoAction> action = m_redoList.Pop();
    if (!action)
        return;
    action->Exchange(true);
    // Pushed directly, because AddAction would exchange the action a second time and, outside a
    // group, empty the remaining redo history.
    m_pCurrentList->Push(std::move(action));
}

uint32_t CUndoManager::GetUndoNameId(int32_t index) const
{
    const CUndoAction* p = m_pCurrentList->GetAt(index);
    return p ? p->GetNameId() : 0;
}

uint32_t CUndoManager::GetRedoNameId(int32_t index) const
{
    const CUndoAction* p = m_redoList.GetAt(index);
    return p ? p->GetNameId() : 0;
}

void CUndoManager::Clear()
{
    while (m_pOpenGroup)
        CloseInnermostGroup();
    m_undoList.RemoveAll();
    m_redoList.RemoveAll();
}

void CUndoManager::SetLimit(int32_t limit)
{
    // A negative limit means unlimited to CUndoList, so it is raised to 0 here.
    if (limit < 0)
        limit = 0;
    m_undoList.SetLimit(limit);
    m_redoList.SetLimit(limit);
}

// ---- the process-wide current manager ----

namespace {
// Read by edits on render and worker threads as well as on the user-interface thread.
constinit std::atomic<CUndoManager*> g_currentUndoManager{nullptr};
} // namespace

CUndoManager* GetCurrentUndoManager()
{
    // Pairs with the release store below: a thread that sees the pointer also sees what was
    // written to the manager before it was set.
    return g_currentUndoManager.load(std::memory_order_acquire);
}

void SetCurrentUndoManager(CUndoManager* pManager)
{
    g_currentUndoManager.store(pManager, std::memory_order_release);
}

void AddUndoAction(std::unique_ptr<CUndoAction> action, bool keep)
{
    CUndoManager* manager = keep ? GetCurrentUndoManager() : nullptr;
    if (manager) {
        manager->AddAction(std::move(action), true);
        return;
    }
    action->Exchange(false);
}

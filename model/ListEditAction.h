#pragma once

#include "model/SList.h"
#include "model/UndoManager.h"

// Inserts, removes or moves one item of an intrusive list (the hole list of a face, the child
// list of a group, the face list of a face set). keep is not consulted for the swap itself;
// an action that will not be kept skips only the bookkeeping a later swap would need.
template <class T>
class CListEditAction : public CUndoAction {
public:
    enum EState : int {
        kOut = 0,   // the item is out of the list: the next Exchange inserts it
        kIn = 1,    // the item is in the list: the next Exchange removes it
        kMove = 2,  // the next Exchange moves it to the end of the second list
    };

    CListEditAction(CSList<T>* pList, T* pItem, int state) : m_state(state), m_pList(pList), m_pItem(pItem) {}
    // While out of its list the item belongs to the action; otherwise to its list.
    ~CListEditAction() override
    {
        if (m_state == kOut)
            delete m_pItem;
    }

    void SetSecondList(CSList<T>* pList) { m_pSecondList = pList; }
    int GetState() const { return m_state; }
    T* GetItem() const { return m_pItem; }

    void Exchange(bool keep) override
    {
        switch (m_state) {
        case kOut:
            if (m_index == -1) {
                m_pList->AddTail(m_pItem);
                m_index = m_pList->GetCount() - 1;
            } else {
                m_pList->InsertAt(m_pItem, m_index);
                OnReinserted(*m_pItem);
            }
            m_state = kIn;
            break;
        case kIn:
            // Find walks the list: only an action that stays needs the position.
            if (keep)
                m_index = m_pList->Find(m_pItem);
            OnRemoving(*m_pItem);
            m_pList->Remove(m_pItem);
            m_state = kOut;
            break;
        case kMove:
            OnRemoving(*m_pItem);
            m_pList->Remove(m_pItem);
            m_pSecondList->AddTail(m_pItem);
            std::swap(m_pList, m_pSecondList);
            break;
        }
    }

protected:
    // Called before the item leaves a list (removal or move).
    virtual void OnRemoving(T&) {}
    // Called after the item went back to its remembered position.
    virtual void OnReinserted(T&) {}

private:
    int m_state;
    CSList<T>* m_pList;
    T* m_pItem;
    CSList<T>* m_pSecondList = nullptr;
    int m_index = -1;
};

#include "platform/IdleTask.h"

#include <algorithm>
#include <list>

namespace {

// The process-wide list of tasks and the cursor: the task that gets the next step, or end()
// for none. Tasks are added and removed on the user-interface thread only.
struct IdleTaskList {
    std::list<CIdleTask*> tasks;
    std::list<CIdleTask*>::iterator cursor = tasks.end();
};

IdleTaskList& Tasks()
{
    // Never destroyed, so that tasks living in static objects can still unregister at exit.
    static IdleTaskList* list = new IdleTaskList;
    return *list;
}

} // namespace

CIdleTask::~CIdleTask()
{
    RemoveIdleTask(this);
}

void CIdleTask::Remove()
{
    RemoveIdleTask(this);
}

void AddIdleTask(CIdleTask* task)
{
    if (task == nullptr)
        return;
    IdleTaskList& list = Tasks();
    auto found = std::find(list.tasks.begin(), list.tasks.end(), task);
    if (found == list.tasks.end())
        found = list.tasks.insert(list.tasks.begin(), task);
    list.cursor = found;
}

void RemoveIdleTask(CIdleTask* task)
{
    IdleTaskList& list = Tasks();
    const auto found = std::find(list.tasks.begin(), list.tasks.end(), task);
    if (found == list.tasks.end())
        return;
    if (list.cursor == found)
        ++list.cursor;
    list.tasks.erase(found);
}

BOOL RunIdleTasks()
{
    IdleTaskList& list = Tasks();
    if (list.tasks.empty())
        return FALSE;
    if (list.cursor == list.tasks.end())
        list.cursor = list.tasks.begin();
    CIdleTask* task = *list.cursor;
    ++list.cursor;
    // The cursor has moved past the task, so it may remove itself or any other task.
    task->Step();
    return list.tasks.empty() ? FALSE : TRUE;
}

bool IsIdleTaskRegistered(const CIdleTask* task)
{
    const IdleTaskList& list = Tasks();
    return std::find(list.tasks.begin(), list.tasks.end(), task) != list.tasks.end();
}

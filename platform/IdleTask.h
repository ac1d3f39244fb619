#pragma once

#include "platform/WinTypes.h"

// Work registered with the application that gets one step per idle pass. A task is owned by
// whoever registered it; the list only points at it. Destroying a task unregisters it, so a
// task whose owner forgot to remove it is never stepped after its death.
class CIdleTask {
public:
    virtual ~CIdleTask();

    // Unregisters the task.
    virtual void Remove();
    // One unit of work. A task that has finished unregisters itself here.
    virtual void Step() = 0;
};

// Registers a task once, at the head of the list when it is new; in both cases it is the
// task that gets the next step.
void AddIdleTask(CIdleTask* task);

// Unregisters a task; no effect when it is not registered. When the task was the next to
// step, the following task is next (none after the last, so stepping starts at the head).
void RemoveIdleTask(CIdleTask* task);

// Gives one step to the next task (tasks step in list order, then again from the head).
// Returns TRUE when tasks remain registered after the step.
BOOL RunIdleTasks();

// Whether a task is registered (for tests and checks).
bool IsIdleTaskRegistered(const CIdleTask* task);

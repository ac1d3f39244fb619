#pragma once

// Shows the wait cursor for the object's lifetime; instances nest.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Shows the wait cursor again after a prompt replaced it.
    void Restore();
};

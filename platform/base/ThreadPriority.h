#pragma once

// Lowers the calling thread's scheduling priority by raising its nice value by the given amount
// (Linux keeps a nice value per thread). False when the system refuses; callers go on anyway,
// since nothing depends on it.
bool LowerCurrentThreadPriority(int niceIncrement);

// The calling thread's nice value.
int GetCurrentThreadNice();

#pragma once

#include "platform/WinTypes.h"

// The string shown for a write result, 0 for none: 0, -12 and every code outside the table
// are silent.
UINT GetSaveErrorStringId(int result);
// Shows the message of a negative write result, if it has one.
void ShowSaveError(int result);

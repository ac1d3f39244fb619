#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct CLayoutData;

// The built-in layouts: the text table res/layouts.txt turned into layout records once per
// run, as the export would have written them (resource id 0 and the locked flag on every bar
// record). An empty span for an id the table does not have.
std::span<const uint8_t> FindBuiltInLayoutRecord(UINT nID);

// Reads the table's block for nID into a layout; FALSE when the table has no such block.
// Throws CUserException on a line it cannot read.
BOOL ReadBuiltInLayoutTable(std::string_view table, UINT nID, CLayoutData& layout);

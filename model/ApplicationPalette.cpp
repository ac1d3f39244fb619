/*
 * Setter and getter share one atomic pointer; a table a reader holds outlives later swaps.
 */
#include "model/ApplicationPalette.h"

#include <atomic>

namespace {

std::atomic<std::shared_ptr<const CPaletteTable>>& Slot()
{
    // Made on first use, even during static initialization.
    static std::atomic<std::shared_ptr<const CPaletteTable>> slot;
    return slot;
}

} // namespace

void SetApplicationPalette(std::shared_ptr<const CPaletteTable> table) { Slot().store(std::move(table)); }

std::shared_ptr<const CPaletteTable> GetApplicationPalette() { return Slot().load(); }

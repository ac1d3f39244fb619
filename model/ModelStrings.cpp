/*
 * Answers string ids from one process-wide lookup, falling back to built-in English texts; setter
 * and reader share it without a lock.
 */
#include "model/ModelStrings.h"

#include <utility>

namespace {

ModelStringLookup& InstalledLookup()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static ModelStringLookup lookup;
    return lookup;
}

const char* BuiltInString(uint32_t id)
{
    switch (id) {
    case kStringSolidPyramid:
        return "Solid pyramid";
    case kStringRoom:
        return "Room";
    case kStringSolidPrism:
        return "Solid prism";
    case kStringAddingShape:
        return "Adding the Shape";
    case kStringExtractingShape:
        return "Extracting the Shape";
    default:
        return "";
    }
}

} // namespace

void SetModelStringLookup(ModelStringLookup lookup)
{
    InstalledLookup() = std::move(lookup);
}

std::string LoadModelString(uint32_t id)
{
    if (const ModelStringLookup& lookup = InstalledLookup()) {
        // An empty string counts as an answer; only nullopt falls through.
        if (std::optional<std::string> text = lookup(id))
            return std::move(*text);
    }
    return BuiltInString(id);
}

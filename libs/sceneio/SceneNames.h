#pragma once

#include <cstddef>

class CGroupNode;

// Gives the nodes a read appended to group (its children from index firstNew on, and
// everything below them) the names that appending them one by one, parent before children,
// with AddChild would give: posits and pictures get MakeUniquePositName's result, cameras
// MakeUniqueCameraName's. One pre-order pass with an index of the names seen so far. The names
// are set directly: the nodes are not live, so nothing would be recorded anyway.
void AssignNamesAfterRead(CGroupNode& group, size_t firstNew);

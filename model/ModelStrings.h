#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Texts of the program's string table that model/ code needs. model/ cannot read the table
// itself (it is compiled into the GUI's resources), so start-up points this lookup at it;
// until then, and in tests, the built-in defaults answer.

constexpr uint32_t kStringSolidPyramid = 61346; // "Solid pyramid"
constexpr uint32_t kStringRoom = 61347;         // "Room"
constexpr uint32_t kStringSolidPrism = 61348;   // "Solid prism"
constexpr uint32_t kStringAddingShape = 61243;      // "Adding the Shape"
constexpr uint32_t kStringExtractingShape = 61244;  // "Extracting the Shape"

// Answers the text of a string id, or nothing when the table has no such string.
using ModelStringLookup = std::function<std::optional<std::string>(uint32_t id)>;

// Installs the lookup (an empty function restores the defaults). Called once at start-up,
// before any worker thread runs.
void SetModelStringLookup(ModelStringLookup lookup);

// The text of a string id: the installed lookup's answer, else the built-in default, else "".
std::string LoadModelString(uint32_t id);

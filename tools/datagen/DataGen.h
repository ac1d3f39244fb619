#pragma once

#include <string>
#include <vector>

// The starter content: every file's path relative to the data folder.
std::vector<std::string> StarterContentFiles();
// Draws every starter file into the folder (made as needed); false when one could not be
// written. The same program always writes the same bytes.
bool WriteStarterContent(const std::string& folder);

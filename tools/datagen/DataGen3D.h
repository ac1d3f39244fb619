#pragma once

#include <string>
#include <vector>

// The starter scenes, shapes, objects and ground scenes: every file's path relative to the data
// folder, and writing them (true when every file was written). Installs the generator's own
// naming texture cache, so it runs before any other cache is installed.
std::vector<std::string> StarterContent3DFiles();
bool WriteStarterContent3D(const std::string& folder);

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program folder: the folder of the running executable, with a trailing "/". Every part
// that ships files beside the program (render plug-ins, galleries, ground scenes, textures)
// resolves them from here.

// Sets the program folder from the resolved /proc/self/exe. Returns false (and leaves the
// folder as it was) when the executable's path cannot be read.
bool InitProgramDir();

// Points the program folder at a folder of the caller's choice; a trailing "/" is added when
// missing. Tests use this to give the program a folder of their own.
void SetProgramDir(std::string_view folder);

// The program folder; InitProgramDir runs first when nothing has set the folder yet.
const std::string& GetProgramDir();

// Copies the program folder into buffer: at most size - 1 characters and a terminating NUL.
// Nothing is written when size is 0.
void GetProgramDir(char* buffer, size_t size);

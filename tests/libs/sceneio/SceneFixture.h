#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "model/CameraNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace vireon::test {

// The scene every round trip starts from, built in code, with its texture, picture, sound and
// MIDI files created in folder (textures in folder/tex, the others beside them):
//   root: a title with quotes, backslashes and non-ASCII text, a summary with keyword lines
//         and CR LF, a MIDI file
//   "Room 1" (link with description, sound; translated)
//     face set: per-face colours, a face with one hole and one with two, a non-convex face,
//               two shared textures mapped away from the vertices, a textured face without a
//               mapping, second colours, masks, extras and moving-texture values
//     "3D" (rotated and scaled) > "a.b" > "Deep": objects three deep, a named camera
//     inside the rotated, scaled object with a field of view of 1.2
//   "Camera1" (a posit) and a camera also named "Camera1"
//   picture "Sunset", movie "Movie" of three frames (play order 2, pinned)
//   a call node, a group holding an object
// Textures are acquired from the process-wide cache by absolute path.
std::unique_ptr<CRootNode> BuildFixtureScene(const std::filesystem::path& folder);

// A small scene for the golden file: a room with a holed face, a textured face, a camera, a
// link and a sound.
std::unique_ptr<CRootNode> BuildGoldenScene(const std::filesystem::path& folder);

// A new root holding a free camera as its first child, as the document builds it for reading.
std::unique_ptr<CRootNode> MakeReadingRoot();

// An object file's target: an identity posit.
std::unique_ptr<CPositNode> MakeIdentityPosit();

// Writes bytes to a file (creating folders).
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFileBytes(const std::filesystem::path& path);

} // namespace vireon::test

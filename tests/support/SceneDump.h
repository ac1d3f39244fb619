#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CSceneNode;
class CSceneStream;
struct CTextureEntryTag;

namespace vireon::test {

// All bytes written into a stream so far (reads them, so call it once per stream).
std::vector<uint8_t> TakeStreamBytes(CSceneStream& stream);

// A tree's state for comparisons after each undo and redo: its byte-stream record, plus a text
// of everything the record leaves out (texts, picture frames and fields, camera fields, motion
// values, live flags, parent links) and the names of the textures behind its identifiers, so
// that two different textures tell apart.
struct CSceneSnapshot {
    std::vector<uint8_t> bytes;
    std::string rest;
    friend bool operator==(const CSceneSnapshot&, const CSceneSnapshot&) = default;
};

CSceneSnapshot TakeSnapshot(const CSceneNode& node);
// The same with textures and picture frames named by namer instead of the cache's names.
using TextureNamer = std::function<std::string(CTextureEntryTag*)>;
CSceneSnapshot TakeSnapshot(const CSceneNode& node, const TextureNamer& namer);

// Equal graphs for scene files: the snapshot with every texture named by the file it stands
// for (a relative name resolved against baseFolder, the folder of the file it was read from).
// The free camera is left out, since every reading root brings its own.
CSceneSnapshot TakeFileSnapshot(const CSceneNode& node, const std::filesystem::path& baseFolder);
// Lets a failed comparison show the text part and the record's size.
void PrintTo(const CSceneSnapshot& snapshot, std::ostream* out);

// The node record alone.
std::vector<uint8_t> DumpNode(const CSceneNode& node);

} // namespace vireon::test

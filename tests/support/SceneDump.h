#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CSceneNode;
class CSceneStream;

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
// Lets a failed comparison show the text part and the record's size.
void PrintTo(const CSceneSnapshot& snapshot, std::ostream* out);

// The node record alone.
std::vector<uint8_t> DumpNode(const CSceneNode& node);

} // namespace vireon::test

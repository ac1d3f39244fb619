#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "libs/sceneio/ReadReport.h"

// The VRML 97 tokenizer and field parser. Tokens are views into the text (nothing is
// allocated per token); values are read without knowing the node's field types, since every
// VRML 97 field value is a run of numbers, strings or booleans, a bracketed list of those, or
// nodes. The node builder checks them against the type each field must have.

class CVrmlFileSource;
struct CVrmlNode;

struct CVrmlField {
    std::string_view name;
    size_t line = 0;
    bool bracketed = false;
    std::vector<double> numbers;
    std::vector<std::string_view> strings;  // raw, between the quotes; see UnescapeVrmlString
    std::vector<uint8_t> bools;
    std::vector<const CVrmlNode*> nodes;  // null entries stand for NULL
    std::string_view isName;              // "field IS name" inside a PROTO body
    bool HasNodes() const { return !nodes.empty(); }
};

struct CVrmlNode {
    std::string_view type;
    std::string_view defName;
    size_t line = 0;
    bool isProtoInstance = false;
    std::vector<CVrmlField> fields;
    const CVrmlField* Find(std::string_view name) const
    {
        for (const CVrmlField& f : fields)
            if (f.name == name)
                return &f;
        return nullptr;
    }
};

// A PROTO: its interface (each field with its default value; events have none) and its body.
// An instance becomes a copy of the body's first node with every IS bound.
struct CVrmlProto {
    std::string_view name;
    std::vector<CVrmlField> interface;
    std::vector<uint8_t> hasDefault;  // per interface entry
    std::vector<const CVrmlNode*> body;
    const CVrmlField* Declared(std::string_view field) const
    {
        for (size_t i = 0; i < interface.size(); ++i)
            if (interface[i].name == field)
                return hasDefault[i] ? &interface[i] : nullptr;
        return nullptr;
    }
};

struct CVrmlDocument {
    std::deque<CVrmlNode> arena;
    std::vector<const CVrmlNode*> roots;
    std::deque<CVrmlProto> protos;
    // Files pulled in during the read (EXTERNPROTO and Inline files); nodes point into them.
    std::deque<std::string> texts;
    // Each EXTERNPROTO file is read once per read: the PROTOs it declares at its top level.
    std::map<std::filesystem::path, std::vector<const CVrmlProto*>> externFiles;
    size_t expandedNodes = 0;
};

// The most bytes of one string and values of one field (an MF field, or an SFImage's numbers).
inline constexpr size_t kMaxVrmlStringLength = size_t(1) << 20;
inline constexpr size_t kMaxVrmlFieldValues = size_t(1) << 25;
// The most pixels of a PixelTexture's image.
inline constexpr size_t kMaxVrmlImagePixels = size_t(1) << 22;

// The most nodes PROTO instances may add to one read (it stops USE and PROTO expansion bombs).
inline constexpr size_t kMaxVrmlProtoNodes = 1'000'000;

// Where the text parsed comes from: the base of its EXTERNPROTO urls, the files they are read
// from (null: none are read), and how deep in referenced files it lies.
struct CVrmlParseContext {
    std::filesystem::path filePath;
    CVrmlFileSource* files = nullptr;
    int fileDepth = 0;
};

std::string UnescapeVrmlString(std::string_view raw);

// The most nested nodes and lists a file may hold.
inline constexpr int kMaxVrmlDepth = 200;

// Parses text (after its header line) into doc. Syntax errors are fatal and reported through
// report; a USE of an unknown name is skipped with a recoverable message.
void ParseVrml(std::string_view text, CVrmlDocument& doc, CReadReport& report);
// The same for a file of the read (the world itself, or an Inline's file, whose top-level
// nodes go to roots rather than doc.roots).
void ParseVrml(std::string_view text, CVrmlDocument& doc, CReadReport& report, const CVrmlParseContext& context,
               std::vector<const CVrmlNode*>& roots);

// Frees the numbers of a node and of the nodes below it, once they are built, so that a large
// world's parsed values do not all stay beside the scene built from them. DEF'd nodes (a later
// USE builds them again) and PROTO instances keep theirs, and so does everything below them.
void ReleaseVrmlNumbers(const CVrmlNode& node);

// The first line of every VRML 2.0 file.
inline constexpr std::string_view kVrmlHeader = "#VRML V2.0 utf8";
// True when text starts with the header line.
bool HasVrmlHeader(std::string_view text);
// The text after the header line (ending at LF, CR LF or CR); empty when none.
std::string_view VrmlBodyText(std::string_view text);

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "libs/sceneio/ReadReport.h"

// The VRML 97 tokenizer and field parser. Tokens are views into the text (nothing is
// allocated per token); values are read without knowing the node's field types, since every
// VRML 97 field value is a run of numbers, strings or booleans, a bracketed list of those, or
// nodes. The node builder checks them against the type each field must have.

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

struct CVrmlDocument {
    std::deque<CVrmlNode> arena;
    std::vector<const CVrmlNode*> roots;
};

std::string UnescapeVrmlString(std::string_view raw);

// The most nested nodes and lists a file may hold.
inline constexpr int kMaxVrmlDepth = 200;

// Parses text (after its header line) into doc. Syntax errors are fatal and reported through
// report; a USE of an unknown name is skipped with a recoverable message.
void ParseVrml(std::string_view text, CVrmlDocument& doc, CReadReport& report);

#pragma once

#include <string>

class CSceneNode;
class CReferenceWriter;

// Writes a node as VRML 2.0 text with our extension (see FORMATS.md). A root gives the whole
// scene; any other node gives its content, so that reading it back into an empty node of the
// same kind adds no level.
std::string WriteVrmlScene(const CSceneNode& node, CReferenceWriter& refs);

// The mark our files carry, and its version.
inline constexpr const char* kVrmlMarkPrefix = "vireon-scene ";
inline constexpr int kVrmlExtensionVersion = 1;

#pragma once

#include <string>
#include <string_view>

// Text pieces shared by the VRML writer and reader. Numbers never depend on the locale.

// The shortest text that reads back to the same bits; "nan", "inf" and "-inf" for the
// non-finite values (only our extension's strings carry those).
void AppendNumber(std::string& out, double value);
void AppendNumber(std::string& out, float value);
// A VRML number: non-finite values have no literal and are written as 0; magnitudes beyond
// the largest float are clamped to it.
void AppendVrmlNumber(std::string& out, double value);
void AppendVrmlNumber(std::string& out, float value);
bool ParseNumberText(std::string_view text, double& value);
bool ParseNumberText(std::string_view text, float& value);

// A VRML string literal: quotes around the bytes, with '"' and '\' escaped.
void AppendVrmlString(std::string& out, std::string_view text);

// URL text of a file path: '\' becomes '/', and bytes that URL syntax reserves, spaces,
// controls and non-ASCII bytes are percent-encoded.
std::string EncodeUrlPath(std::string_view path);
// The inverse; a malformed escape stays as it stands.
std::string DecodeUrlPath(std::string_view url);

// Percent-encoding for our extension's tokens: every byte that is not a letter, digit or one
// of "-_./~" is escaped, so a token never holds a space.
std::string EncodeToken(std::string_view text);
std::string DecodeToken(std::string_view token);

// A legal VRML 97 identifier derived from a name: illegal bytes become '_', a leading digit
// or sign gets a '_' in front, reserved words get a '_' behind. Empty names give "_".
std::string LegalIdentifier(std::string_view name);

#pragma once

#include <string>

#include "platform/WinTypes.h"

// The parse callback the document gives when it opens a scene. canContinue 0: the message in
// an OK box, FALSE. Otherwise the message and "Ignore error and continue parsing?" with Yes
// and No (No the default, the exclamation icon); TRUE for Yes.
int ParseErrorPrompt(const std::string& message, int canContinue);

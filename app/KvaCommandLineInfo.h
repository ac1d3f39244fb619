#pragma once

#include "platform/CommandLineInfo.h"

// The program's command line: the framework's parsing, plus the switch "nologo" (in any case)
// that suppresses the splash window.
class CKvaCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const QString& param, BOOL bFlag, BOOL bLast) override;
};

#pragma once

#include "platform/Dialog.h"

// The program's version, compiled in from the project's version.
const char* GetProgramVersion();

// About: the program's icon, its name and version (control 1121), the maker's notice and OK.
class CAboutDialog : public CDialog {
public:
    explicit CAboutDialog(QWidget* pParent = nullptr);

    BOOL OnInitDialog() override;
};

#pragma once

#include "platform/DocManager.h"

// The program's document manager: its Save As dialog offers plain and compressed VRML 2.0
// files and sets the document's compress flag from the type chosen.
class CKvaDocManager : public CDocManager {
public:
    // Open dialogs and dialogs without a template are the framework's. A save dialog with a
    // template: filter 61330, default extension "wrl", the overwrite question, the second type
    // preselected while the document's compress flag is set; OK sets the flag exactly when the
    // second type was chosen, Cancel leaves it.
    BOOL DoPromptFileName(QString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CSingleDocTemplate* pTemplate) override;
};

#pragma once

#include "doc/SceneSummary.h"
#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <ctime>

class CRootNode;

// Fills the page template: %Title% (the summary's title, else the document title), %FileName%,
// %FileTitle%, %FilePath%, %Author%, %Company%, %Comments%, %Version% and %Date% (MM/DD/YY),
// compared without regard to case; %% gives "%", other keywords vanish. A "%" inside an HTML
// comment "<!- ... ->" is text; a keyword of 16 characters or more is not a field. Every value
// is put in with the HTML characters &, <, > and " escaped, so the page stays well formed
// whatever the scene's texts hold.
QString FillHtmlTemplateText(const QString& pageTemplate, const SceneSummary& summary, const QString& title,
                             const QString& fileName, const QString& filePath, std::time_t now);
// The same with the root's summary and the "HTMLTemplate" setting.
void FillHtmlTemplate(QString& out, const CRootNode* root, const QString& title, const QString& fileName,
                      const QString& filePath, std::time_t now);

// Deletes the folder with everything in it. Links are removed, never followed. TRUE when the
// folder itself was removed.
BOOL DeleteFolderTree(const QString& folder);

// A new folder of the user's own (mode 0700) in the temporary folder for one post; empty when
// it could not be made.
QString MakePostingFolder();

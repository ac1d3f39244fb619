#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <string>

class CRootNode;

// The scene's summary: the root's title and its summary text, whose head holds keyword lines
// for the author, company, version, last saver and editing time.
struct SceneSummary {
    QString title;
    QString author;
    QString company;
    QString version;
    QString lastSavedBy;
    QString comments;
    uint32_t editingTime = 0;  // seconds
};

// Splits a summary text into its keyword fields and the comments (title untouched).
SceneSummary ParseSummaryText(const std::string& text);
// The summary text of the fields: the keyword lines that have a value, each ending CR LF, then
// the comments; a CR LF that ends the whole text is dropped.
std::string ComposeSummaryText(const SceneSummary& summary);

// The root's title and summary text as fields.
SceneSummary ParseSummary(const CRootNode* root);
// Writes the title and the summary text back into the root; nothing is recorded and the
// document is not marked modified. An empty text clears the root's text.
void ComposeSummary(const SceneSummary& summary, CRootNode* root);

// Adds elapsed seconds to an editing time, stopping at the 32-bit maximum; a negative or zero
// time adds nothing.
uint32_t AddEditingTime(uint32_t total, int64_t elapsedSeconds);

// Writes the user's name and company into a new scene's summary.
void StampSummaryOnCreate(CRootNode* root);
// Writes the user's name as last saver and adds the elapsed seconds to the editing time.
void StampSummaryOnSave(CRootNode* root, int64_t elapsedSeconds);

#pragma once

#include <cstdint>
#include <functional>

class CRootNode;

// Work the document hands to other parts of the program: the background music, the summary
// stamps of scene information (SceneSummary.cpp), and the settings that load and save with the
// document's (UserInfo.cpp, PublishDialog.cpp). A hook whose part of the program is not built
// yet keeps an empty body here.

// The MIDI callback of every new or opened scene root: plays the named file (null stops).
// Built in doc/BackgroundMusic; a test's recorder takes its place.
void PlayBackgroundMidi(const char* path);

// Writes the user's name and company into a new scene's summary.
void StampSummaryOnCreate(CRootNode* root);
// Writes the user's name as last saver and adds the elapsed seconds to the editing time.
void StampSummaryOnSave(CRootNode* root, int64_t elapsedSeconds);

// The user identity and the publish settings, loaded and saved after section "General".
void LoadUserInfo();
void SaveUserInfo();
void LoadPublishSettings();
void SavePublishSettings();

// Recorders that tests put in place of the music and the summary stamps; an empty entry keeps
// the program's own behaviour.
struct CDocumentHookRecorders {
    std::function<void(const char* path)> playBackgroundMidi;
    std::function<void(CRootNode* root)> stampSummaryOnCreate;
    std::function<void(CRootNode* root, int64_t elapsedSeconds)> stampSummaryOnSave;
};
// Installs recorders and returns the ones installed before.
CDocumentHookRecorders SetDocumentHookRecorders(CDocumentHookRecorders recorders);
const CDocumentHookRecorders& GetDocumentHookRecorders();

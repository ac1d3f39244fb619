/*
 * Turns the scene writer's result codes into string ids and shows the matching text in a message
 * box.
 */
#include "doc/ShowSaveError.h"

#include "libs/sceneio/SceneIo.h"
#include "platform/Prompt.h"
#include "res/resource.h"

UINT GetSaveErrorStringId(int result)
{
    switch (result) {
    case kSceneWriteFailed:
        return IDS_ERROR_WRITING_OUTPUT;
    case kSceneWriteNotAllCopied:
        return IDS_NOT_ALL_FILES_COPIED;
    case kSceneWriteNoFolder:
        return IDS_CANT_CREATE_FOLDER;
    case kSceneWriteNoOutput:
        return IDS_CANT_CREATE_OUTPUT_FILE;
    case kSceneWriteInternal:
        return IDS_INTERNAL_SAVE_ERROR;
    default:
        return 0;
    }
}

void ShowSaveError(int result)
{
    // Id 0 doubles as "no message", so a result without a string opens no box.
    if (const UINT id = GetSaveErrorStringId(result))
        AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION);
}

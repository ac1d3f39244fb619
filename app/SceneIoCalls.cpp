/*
 * Routes scene reads and writes through a replaceable table of two function pointers and turns
 * exceptions from them into negative results. ReadSceneLocked takes SceneIoLock itself, while
 * WriteSceneFile relies on its caller for that and first asks about a read-only target. A negative
 * write result is meant for ShowSaveError, which picks the message. Without VIREON_HAVE_SCENEIO
 * the default entries just fail with -1.
 */
#include "app/SceneIoCalls.h"

#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <sys/stat.h>

#ifdef VIREON_HAVE_SCENEIO
#include "libs/sceneio/SceneIo.h"
#endif

namespace {

int ReadNothing(CSceneNode*, const char*, SceneParseCallback)
{
    return -1;
}

int WriteNothing(const CSceneNode*, const char*, uint32_t)
{
    return -1;
}

CSceneIoLibrary DefaultLibrary()
{
    CSceneIoLibrary library;
#ifdef VIREON_HAVE_SCENEIO
    library.readScene = [](CSceneNode* node, const char* path, SceneParseCallback callback) {
        return SIOReadScene(node, path, callback);
    };
    library.writeScene = [](const CSceneNode* node, const char* path, uint32_t flags) {
        return SIOWriteScene(node, path, flags);
    };
#else
    library.readScene = ReadNothing;
    library.writeScene = WriteNothing;
#endif
    return library;
}

// Built on first use, so the table is ready even for a call made while other statics are still
// being initialised.
CSceneIoLibrary& Library()
{
    static CSceneIoLibrary library = DefaultLibrary();
    return library;
}

// The question before writing over a file whose owner may not write it. The owner's write bit
// decides, not access(), which says yes to root.
int ConfirmReadOnlyTarget(const char* path)
{
    struct stat info {};
    // A path that stat cannot read, such as a file not yet created, needs no question; the write
    // itself reports any trouble.
    if (stat(path, &info) != 0 || (info.st_mode & S_IWUSR) != 0)
        return 0;
    if (AfxMessageBox(IDS_TARGET_READ_ONLY, MB_YESNO) != IDYES)
        return -12;
    // The mask drops the file type bits of st_mode and keeps the permissions: 0100444 becomes
    // 0444, and with the owner's write bit 0644. The bit stays set after the write.
    if (chmod(path, (info.st_mode & 07777) | S_IWUSR) != 0)
        return -4;
    return 0;
}

} // namespace

std::recursive_mutex SceneIoLock;

CSceneIoLibrary SetSceneIoLibrary(const CSceneIoLibrary& library)
{
    std::lock_guard guard(SceneIoLock);
    const CSceneIoLibrary previous = Library();
    Library() = library;
    // Null entries are replaced, so the read and write calls can use the table without testing it.
    if (!Library().readScene)
        Library().readScene = ReadNothing;
    if (!Library().writeScene)
        Library().writeScene = WriteNothing;
    return previous;
}

int ReadSceneLocked(CSceneNode* node, const char* path, SceneParseCallback callback)
{
    std::lock_guard guard(SceneIoLock);
    try {
        return Library().readScene(node, path, callback);
    } catch (...) {
        return -1;
    }
}

int WriteSceneFile(const CSceneNode* node, const char* path, uint32_t flags)
{
    if (const int confirmed = ConfirmReadOnlyTarget(path); confirmed < 0)
        return confirmed;
    try {
        return Library().writeScene(node, path, flags);
    } catch (...) {
        return -10;
    }
}

void ShowSaveError(int result)
{
    UINT nID = 0;
    switch (result) {
    case 0:
    case -12:
        return;
    case -2:
        nID = IDS_NOT_ALL_FILES_COPIED;
        break;
    case -3:
        nID = IDS_CANT_CREATE_FOLDER;
        break;
    case -4:
        nID = IDS_CANT_CREATE_OUTPUT_FILE;
        break;
    case -10:
        nID = IDS_INTERNAL_SAVE_ERROR;
        break;
    default:
        // -1, and any other failure: a save that failed never passes in silence.
        if (result > 0)
            return;
        nID = IDS_ERROR_WRITING_OUTPUT;
        break;
    }
    AfxMessageBox(nID, MB_OK);
}

int ParseErrorPrompt(const std::string& message, int canContinue)
{
    const QString text = QString::fromStdString(message);
    if (!canContinue) {
        AfxMessageBox(text, MB_OK);
        return FALSE;
    }
    const QString question = text + QStringLiteral("\n\nIgnore error and continue parsing?");
    // No is the default button, so pressing Enter at once stops the read.
    return AfxMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES ? TRUE : FALSE;
}

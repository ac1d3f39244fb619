// The document's object sound commands: Object > Attach Sound..., Play Sound and Detach Sound.
#include "doc/KvaDoc.h"

#include "doc/SoundDialog.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/Sound.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QFile>

namespace {

// Sets the object's sound in one named undo step.
void SetSoundRecorded(CPositNode* object, std::optional<std::string_view> file, UINT nGroup)
{
    // Without an undo manager the sound is still set, just with no undo step. The group is opened
    // before the change and closed after it, so that the change falls inside; the object's lock is
    // held for SetSound alone. An empty optional removes the sound.
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(nGroup);
    {
        std::lock_guard lock(object->GetLock());
        object->SetSound(file);
    }
    if (log)
        log->EndGroup();
}

} // namespace

void CKvaDoc::OnObjectAttachSound()
{
    AttachSoundTo(GetCurrentObject());
}

// Lets the user choose the sound, starting from the present one. An empty file name means detach.
// Paths that change nothing return early, so they leave neither an undo step nor a view update.
void CKvaDoc::AttachSoundTo(CPositNode* object)
{
    if (object == nullptr)
        return;
    CSoundDialog dialog(AfxGetMainWnd());
    if (const auto& sound = object->GetSound())
        dialog.m_strSoundFile = QString::fromStdString(*sound);
    if (dialog.DoModal() != IDOK)
        return;
    const QString file = dialog.GetSoundFile();
    if (file.isEmpty()) {
        if (!object->GetSound())
            return;
        SetSoundRecorded(object, std::nullopt, IDS_UNDO_DETACH_SOUND);
    } else {
        // "Door.WAV" and "door.wav" count as the same sound, so choosing a name that differs in
        // case alone keeps the old spelling.
        const auto& sound = object->GetSound();
        // Names compare without regard to case, as the scene files were often written on
        // Windows.
        if (sound && QString::fromStdString(*sound).compare(file, Qt::CaseInsensitive) == 0)
            return;
        SetSoundRecorded(object, file.toStdString(), IDS_UNDO_ATTACH_SOUND);
    }
    UpdateAllViewsEx(nullptr, kHintSound, object);
}

void CKvaDoc::OnObjectPlaySound()
{
    PlaySoundOf(GetCurrentObject());
}

void CKvaDoc::PlaySoundOf(const CPositNode* object)
{
    if (object == nullptr || !object->GetSound())
        return;
    // SND_ASYNC returns without waiting for the sound to end, and SND_NODEFAULT keeps the system's
    // default sound from playing when the file is not found.
    PlaySound(QFile::encodeName(QString::fromStdString(*object->GetSound())).constData(),
              SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
}

void CKvaDoc::OnObjectDetachSound()
{
    DetachSoundFrom(GetCurrentObject());
}

void CKvaDoc::DetachSoundFrom(CPositNode* object)
{
    // Checked first so that an object without a sound gets no empty undo step.
    if (object == nullptr || !object->GetSound())
        return;
    SetSoundRecorded(object, std::nullopt, IDS_UNDO_DETACH_SOUND);
    UpdateAllViewsEx(nullptr, kHintSound, object);
}

void CKvaDoc::OnUpdateObjectSound(CCmdUI* pCmdUI)
{
    const CPositNode* object = GetCurrentObject();
    // Needs a sound that is already attached, the condition under which PlaySoundOf and
    // DetachSoundFrom do anything.
    pCmdUI->Enable(object != nullptr && object->GetSound().has_value());
}

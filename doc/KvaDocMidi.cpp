// The document's background music commands: File > Attach MIDI and File > Detach MIDI. The
// root's MIDI callback starts and stops the music, for the commands and for their undo.
#include "doc/KvaDoc.h"

#include "model/GroupNode.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/FileDialog.h"
#include "platform/StringTable.h"
#include "res/resource.h"

namespace {

// In object edit mode the change would go into the object's own undo log, which is dropped on
// leaving, so the scene's music is left alone there.
bool CanChangeMusic(const CKvaDoc& doc)
{
    return doc.GetSceneRoot() != nullptr && doc.GetEditedObject() == nullptr;
}

} // namespace

void CKvaDoc::OnFileAttachMidi()
{
    CRootNode* root = GetSceneRoot();
    if (root == nullptr || !CanChangeMusic(*this))
        return;
    CFileDialog dialog(TRUE, QStringLiteral("mid"), QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       LoadString(IDS_MIDI_FILTER));
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return;
    const std::string path = dialog.GetPathName().toStdString();
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(IDS_UNDO_ATTACH_MIDI);
    root->SetMidi(path);
    if (log)
        log->EndGroup();
    SetModifiedFlag(TRUE);
}

void CKvaDoc::OnFileDetachMidi()
{
    CRootNode* root = GetSceneRoot();
    if (root == nullptr || !CanChangeMusic(*this) || !root->GetMidiFile())
        return;
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(IDS_UNDO_DETACH_MIDI);
    root->SetMidi(std::nullopt);
    if (log)
        log->EndGroup();
    SetModifiedFlag(TRUE);
}

void CKvaDoc::OnUpdateFileAttachMidi(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanChangeMusic(*this));
}

void CKvaDoc::OnUpdateFileDetachMidi(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanChangeMusic(*this) && GetSceneRoot()->GetMidiFile().has_value());
}

// The document's framework commands: Undo and Redo with their update handler, Save and Save As.
#include "app/doc/KvaDoc.h"

#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <QtGui/QAction>
#include <QtWidgets/QListWidget>

#include <algorithm>

// Routes the undo, redo and save commands to their handlers and keeps the matching interface
// elements up to date. Undo and redo share one handler and one updater, which tell them apart by
// command ID and take the step counts from the current undo manager. A run of steps happens under
// the working root's lock; marking the root changed and refreshing the views follow once it is
// released.
BEGIN_COMMAND_TABLE(CKvaDoc, CDocument)
    ON_COMMAND_RANGE(ID_EDIT_UNDO, ID_EDIT_REDO, OnEditUndoRedo)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_UNDO, ID_EDIT_REDO, OnUpdateEditUndoRedo)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSave)
END_COMMAND_TABLE()

namespace {

// The enabled state an element shows now, or -1 when it has none to read.
int CurrentEnabledState(const CCmdUI* pCmdUI)
{
    if (auto* action = qobject_cast<QAction*>(pCmdUI->m_pOther))
        return action->isEnabled() ? 1 : 0;
    if (auto* widget = qobject_cast<QWidget*>(pCmdUI->m_pOther))
        return widget->isEnabled() ? 1 : 0;
    return -1;
}

} // namespace

void CKvaDoc::OnEditUndoRedo(UINT nID)
{
    CUndoManager* log = GetCurrentUndoManager();
    if (log == nullptr)
        return;
    CWaitCursor wait;
    const bool undo = nID == ID_EDIT_UNDO;
    const UINT count = AfxGetCurrentCommand().nCount;
    const int32_t available = undo ? log->GetUndoCount() : log->GetRedoCount();
    // A count of 0 or 1 means one step, and larger counts stop at what the log holds: 5 requested
    // with 3 available gives 3. Capping at INT32_MAX before the cast keeps a huge count from
    // turning negative.
    const int32_t n = std::min<int32_t>(count < 2 ? 1 : static_cast<int32_t>(std::min<UINT>(count, INT32_MAX)), available);
    if (n <= 0)
        return;
    CGroupNode* root = GetWorkingRoot();
    {
        // Stays empty when there is no root; otherwise one lock spans all the steps, so another
        // holder of it can't see the scene between two of them.
        std::unique_lock<std::recursive_mutex> lock;
        if (root != nullptr)
            lock = std::unique_lock(root->GetLock());
        for (int32_t i = 0; i < n; ++i) {
            if (undo)
                log->Undo();
            else
                log->Redo();
        }
    }
    if (root != nullptr)
        MarkChanged(root);
    UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
}

void CKvaDoc::OnUpdateEditUndoRedo(CCmdUI* pCmdUI)
{
    const CUndoManager* log = GetCurrentUndoManager();
    const bool undo = pCmdUI->m_nID == ID_EDIT_UNDO;
    const int32_t count = log == nullptr ? 0 : undo ? log->GetUndoCount() : log->GetRedoCount();
    const BOOL enable = count > 0 ? TRUE : FALSE;

    if (pCmdUI->m_element == CCmdUI::Element::Control) {
        // Setting the same state again would make the button flicker.
        const int current = CurrentEnabledState(pCmdUI);
        // A state of -1 can't be compared, so the element is set regardless.
        if (current < 0 || current != enable)
            pCmdUI->Enable(enable);
    } else {
        pCmdUI->Enable(enable);
    }

    if (pCmdUI->m_pMenu == nullptr && pCmdUI->m_pSubMenu != nullptr) {
        if (auto* list = qobject_cast<QListWidget*>(pCmdUI->m_pSubMenu)) {
            // A null log leaves count at 0, so the loop never dereferences it.
            for (int32_t i = 0; i < count; ++i) {
                const uint32_t nameId = undo ? log->GetUndoNameId(i) : log->GetRedoNameId(i);
                QString name = nameId != 0 ? LoadString(nameId) : QString();
                if (name.isEmpty())
                    name = LoadString(IDS_UNKNOWN_COMMAND);
                list->addItem(name.left(kMaxUndoNameLength));
            }
        }
    }
}

void CKvaDoc::OnFileSave()
{
    DoFileSave();
}

void CKvaDoc::OnFileSaveAs()
{
    DoSave(QString());
}

// Serves both Save and Save As, enabling them whether or not the document has changed.
void CKvaDoc::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

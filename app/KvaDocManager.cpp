/*
 * Runs the save dialog itself and passes the other prompts to the base class; the document's
 * compress flag goes in as the preselected file type and comes back from the user's choice.
 */
#include "app/KvaDocManager.h"

#include "doc/KvaDoc.h"
#include "platform/FileDialog.h"
#include "platform/StringTable.h"
#include "res/resource.h"

BOOL CKvaDocManager::DoPromptFileName(QString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                      CSingleDocTemplate* pTemplate)
{
    if (bOpenFileDialog || pTemplate == nullptr)
        return CDocManager::DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate);

    auto* doc = dynamic_cast<CKvaDoc*>(pTemplate->GetFirstDoc());
    CFileDialog dialog(FALSE, QStringLiteral("wrl"), fileName, lFlags | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LoadString(IDS_SAVE_SCENE_FILTER));
    dialog.m_ofn.lpstrTitle = LoadString(nIDSTitle);
    // nFilterIndex counts from 1, so 2 is the second type; without a document the first is
    // preselected.
    dialog.m_ofn.nFilterIndex = doc != nullptr && doc->GetCompressFlag() ? 2 : 1;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName();
    if (fileName.isEmpty())
        return FALSE;
    if (doc != nullptr)
        doc->SetCompressFlag(dialog.m_ofn.nFilterIndex == 2 ? TRUE : FALSE);
    return TRUE;
}

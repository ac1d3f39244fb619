// The application's Layout menu commands.
#include "app/KvaApp.h"
#include "app/LayoutsDialog.h"
#include "app/MainFrame.h"
#include "platform/CmdUI.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QDir>

// Answers the Layout menu for the application object. A command number becomes a list position
// through CLayoutList::LayoutPosition, and both the command and its update handler test that
// position against the current count, so an entry beyond the list is greyed and does nothing.
// Switching, exporting and the list dialog need the main window to be a CMainFrame and end quietly
// when it is not.
void CKvaApp::OnLayoutCommand(UINT nID)
{
    const int position = CLayoutList::LayoutPosition(nID);
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (frame != nullptr && position >= 0 && position < m_layoutList.GetCount())
        m_layoutList.SelectLayout(frame, position);
}

void CKvaApp::OnUpdateLayoutCommand(CCmdUI* pCmdUI)
{
    const int position = CLayoutList::LayoutPosition(pCmdUI->m_nID);
    pCmdUI->Enable(position >= 0 && position < m_layoutList.GetCount());
    pCmdUI->SetCheck(position == m_layoutList.GetActiveIndex() ? 1 : 0);
}

void CKvaApp::OnLayoutExport()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (frame == nullptr)
        return;
    // A developer's command: the arrangement, every bar locked, into "Layout.bin" of the
    // current folder.
    CLayoutData layout;
    // The capture goes into a local record, so an export leaves the active layout's own record
    // untouched.
    CLayoutList::CaptureLayout(frame, layout);
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Layout.bin"));
    QString reason;
    if (ExportLayoutFile(layout, path, &reason)) {
        AfxMessageBox(LoadString(IDS_LAYOUT_EXPORTED), MB_OK | MB_ICONINFORMATION);
        return;
    }
    QString text;
    AfxFormatString2(text, IDS_LAYOUT_EXPORT_FAILED, QDir::toNativeSeparators(path), reason);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CKvaApp::OnLayoutList()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (frame == nullptr)
        return;
    CLayoutsDialog dialog(m_layoutList, frame, frame);
    dialog.DoModal();
}

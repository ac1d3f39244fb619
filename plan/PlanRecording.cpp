// The plan's shape recording commands: Record Shape, Record Single and Stop Recording.

#include "plan/Plan.h"

#include "doc/KvaDoc.h"
#include "model/ShapeRecording.h"
#include "platform/CmdUI.h"
#include "platform/MenuResource.h"
#include "res/resource.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace {

// The text of the record popup's item at position nIndex: 0 "&Record Shape", 1 "Record
// &Single", 2 "Cancel &Recording".
QString RecordMenuText(int nIndex)
{
    static const QStringList texts = [] {
        QStringList list;
        std::unique_ptr<QMenu> menu = LoadMenu(IDR_RECORD_MENU);
        if (!menu)
            return list;
        QMenu* popup = menu.get();
        if (!menu->actions().isEmpty() && menu->actions().front()->menu() != nullptr)
            popup = menu->actions().front()->menu();
        for (QAction* action : popup->actions())
            if (!action->isSeparator())
                list.push_back(action->text());
        return list;
    }();
    return nIndex >= 0 && nIndex < texts.size() ? texts[nIndex] : QString();
}

// The shared update rule of the two start commands: active is whether a recording of this
// kind runs; nTextIndex the record popup's text when it does not.
void UpdateRecordCommand(CCmdUI* pCmdUI, bool active, int nTextIndex)
{
    if (pCmdUI->m_element == CCmdUI::Element::MenuItem) {
        const QString text = RecordMenuText(active ? 2 : nTextIndex);
        if (!text.isEmpty())
            pCmdUI->SetText(text);
    } else {
        pCmdUI->SetCheck(active ? 1 : 0);
    }
    pCmdUI->Enable(active || GetShapeRecordingState() == 0);
}

} // namespace

void CPlan::OnRecordShape()
{
    if (GetShapeRecordingState() != 0 && !IsSingleShapeRecording()) {
        CancelShapeRecording();
        return;
    }
    if (m_pDoc != nullptr)
        StartShapeRecording(m_pDoc->GetCurrentNode(), false);
}

void CPlan::OnUpdateRecordShape(CCmdUI* pCmdUI)
{
    UpdateRecordCommand(pCmdUI, GetShapeRecordingState() != 0 && !IsSingleShapeRecording(), 0);
}

void CPlan::OnRecordSingle()
{
    if (IsSingleShapeRecording()) {
        CancelShapeRecording();
        return;
    }
    if (m_pDoc != nullptr)
        StartShapeRecording(m_pDoc->GetCurrentNode(), true);
}

void CPlan::OnUpdateRecordSingle(CCmdUI* pCmdUI)
{
    UpdateRecordCommand(pCmdUI, IsSingleShapeRecording(), 1);
}

void CPlan::OnStopRecording()
{
    StopShapeRecording();
}

void CPlan::OnUpdateStopRecording(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetShapeRecordingState() == 2);
}

void CPlan::StopSingleShapeRecording()
{
    // The application is over, its undo group closed and the node's lock released, so New
    // Shape never runs while previews and thumbnails wait for those locks.
    if (IsSingleShapeRecorded())
        StopShapeRecording();
}

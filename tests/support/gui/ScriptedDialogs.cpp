#include "tests/support/gui/ScriptedDialogs.h"

#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

CScriptedDialogs::CScriptedDialogs() : m_pPrevious(SetDialogResponder(this))
{
}

CScriptedDialogs::~CScriptedDialogs()
{
    SetDialogResponder(m_pPrevious);
    for (const Step& step : m_script)
        ADD_FAILURE() << "the expected dialog " << step.nIDTemplate << " was never shown";
}

CScriptedDialogs& CScriptedDialogs::Expect(UINT nIDTemplate, Action action)
{
    m_script.push_back({nIDTemplate, std::move(action)});
    return *this;
}

CScriptedDialogs& CScriptedDialogs::Expect(UINT nIDTemplate, int nResult)
{
    return Expect(nIDTemplate, [nResult](CDialog&) { return nResult; });
}

int CScriptedDialogs::Respond(CDialog& dialog)
{
    m_received.push_back(dialog.GetTemplateID());
    if (m_script.empty() || m_script.front().nIDTemplate != dialog.GetTemplateID()) {
        ADD_FAILURE() << "unexpected dialog " << dialog.GetTemplateID() << " ("
                      << dialog.windowTitle().toStdString() << ")";
        return IDCANCEL;
    }
    Step step = std::move(m_script.front());
    m_script.pop_front();
    return step.action ? step.action(dialog) : IDCANCEL;
}

int CFailingDialogs::Respond(CDialog& dialog)
{
    ADD_FAILURE() << "dialog " << dialog.GetTemplateID() << " (" << dialog.windowTitle().toStdString()
                  << ") was shown without a script";
    return IDCANCEL;
}

void ClickDlgButton(CDialog& dialog, UINT nID)
{
    auto* pButton = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(nID));
    if (pButton == nullptr || !pButton->isEnabled()) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateID() << " has no enabled button " << nID;
        return;
    }
    pButton->click();
}

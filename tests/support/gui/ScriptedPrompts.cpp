/*
 * Answers message boxes, file and folder choosers, popup menus and colour dialogs from a queue
 * that the test fills in advance. The Expect methods append steps that already hold the complete
 * answer; Respond records the request, compares it with the front step, runs the step's callback
 * and returns the answer. A request that does not match fails the test without stopping it and
 * gets its answer from UnexpectedPromptAnswer, which the responder without a script uses too.
 */
#include "tests/support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

const char* KindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::MessageBox: return "message box";
    case PromptKind::FileOpen: return "open dialog";
    case PromptKind::FileSave: return "save dialog";
    case PromptKind::PopupMenu: return "popup menu";
    case PromptKind::ColorDialog: return "colour dialog";
    case PromptKind::Folder: return "folder chooser";
    }
    return "prompt";
}

} // namespace

CPromptAnswer UnexpectedPromptAnswer(const CPromptRequest& request)
{
    CPromptAnswer answer;
    // A message box need not have a Cancel button, so its answer is derived from its button flags;
    // the other kinds are simply cancelled.
    answer.nResult = request.kind == PromptKind::MessageBox ? GetEscapeAnswer(request.nType) : IDCANCEL;
    return answer;
}

// Keeps the responder it replaces, so that the destructor can restore it; nested objects must
// therefore be destroyed innermost first.
CScriptedPrompts::CScriptedPrompts() : m_pPrevious(SetPromptResponder(this))
{
}

CScriptedPrompts::~CScriptedPrompts()
{
    SetPromptResponder(m_pPrevious);
    for (const Step& step : m_script)
        ADD_FAILURE() << "the expected " << KindName(step.kind) << " \"" << step.text.toStdString()
                      << "\" was never shown";
}

CScriptedPrompts& CScriptedPrompts::ExpectMessageBox(const QString& text, int nResult, WhileOpen whileOpen)
{
    Step step{PromptKind::MessageBox, text, {}, std::move(whileOpen)};
    step.answer.nResult = nResult;
    m_script.push_back(std::move(step));
    return *this;
}

CScriptedPrompts& CScriptedPrompts::ExpectFileDialog(PromptKind kind, const QString& path, int nFilterIndex)
{
    Step step{kind, path, {}, {}};
    // Since an empty path stands for cancelling, OK with an empty path cannot be scripted.
    step.answer.nResult = path.isEmpty() ? IDCANCEL : IDOK;
    step.answer.path = path;
    step.answer.nFilterIndex = nFilterIndex;
    m_script.push_back(std::move(step));
    return *this;
}

CScriptedPrompts& CScriptedPrompts::ExpectFolderDialog(const QString& folder, WhileOpen whileOpen)
{
    Step step{PromptKind::Folder, folder, {}, std::move(whileOpen)};
    step.answer.nResult = folder.isEmpty() ? IDCANCEL : IDOK;
    step.answer.path = folder;
    m_script.push_back(std::move(step));
    return *this;
}

CScriptedPrompts& CScriptedPrompts::ExpectPopupMenu(UINT nCommand, WhileOpen whileOpen)
{
    Step step{PromptKind::PopupMenu, QString(), {}, std::move(whileOpen)};
    step.answer.nResult = nCommand != 0 ? IDOK : IDCANCEL;
    step.answer.nCommand = nCommand;
    m_script.push_back(std::move(step));
    return *this;
}

CScriptedPrompts& CScriptedPrompts::ExpectColorDialog(COLORREF crColor, bool bCancel, WhileOpen whileOpen)
{
    Step step{PromptKind::ColorDialog, QString(), {}, std::move(whileOpen)};
    step.answer.nResult = bCancel ? IDCANCEL : IDOK;
    step.answer.crColor = crColor;
    m_script.push_back(std::move(step));
    return *this;
}

CPromptAnswer CScriptedPrompts::Respond(const CPromptRequest& request)
{
    m_received.push_back(request);
    // Only message boxes are compared by text. For the other kinds the kind alone decides, and the
    // path or folder kept as the step's text serves just the destructor's failure message.
    const bool matches = !m_script.empty() && m_script.front().kind == request.kind &&
                         (request.kind != PromptKind::MessageBox || m_script.front().text == request.text);
    if (!matches) {
        ADD_FAILURE() << "unexpected " << KindName(request.kind) << ": \"" << request.text.toStdString()
                      << "\" (" << request.caption.toStdString() << ")";
        return UnexpectedPromptAnswer(request);
    }
    // Removed before whileOpen runs, because the callback may bring up another prompt, and that
    // nested call must see the next step in front.
    Step step = std::move(m_script.front());
    m_script.pop_front();
    if (step.whileOpen)
        step.whileOpen(request);
    CPromptAnswer answer = step.answer;
    // A scripted index of 0 takes over the request's: if the request preselects 2, then 0 answers
    // 2, while a scripted 3 stays 3.
    if ((request.kind == PromptKind::FileOpen || request.kind == PromptKind::FileSave) && answer.nFilterIndex == 0)
        answer.nFilterIndex = request.nFilterIndex;
    return answer;
}

CPromptAnswer CFailingPrompts::Respond(const CPromptRequest& request)
{
    ADD_FAILURE() << "a " << KindName(request.kind) << " was shown without a script: \""
                  << request.text.toStdString() << "\" (" << request.caption.toStdString() << ")";
    return UnexpectedPromptAnswer(request);
}

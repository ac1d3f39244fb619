#pragma once

#include "platform/Prompt.h"

#include <deque>
#include <functional>
#include <vector>

// A prompt responder that answers from a test's script. Every prompt is recorded with its kind,
// text, buttons, icon and default (file dialogs: title, filters, preselected index and proposed
// name). A prompt the script does not expect fails the test and is answered Cancel, No or an
// empty path; a script that is not used up when the object dies fails the test too. While it
// lives it is the installed responder.
class CScriptedPrompts : public IPromptResponder {
public:
    using WhileOpen = std::function<void(const CPromptRequest&)>;

    CScriptedPrompts();
    ~CScriptedPrompts() override;
    CScriptedPrompts(const CScriptedPrompts&) = delete;
    CScriptedPrompts& operator=(const CScriptedPrompts&) = delete;

    // The next prompt is a message box with exactly this text; it answers nResult. whileOpen
    // runs while the box is "open" (before the answer).
    CScriptedPrompts& ExpectMessageBox(const QString& text, int nResult, WhileOpen whileOpen = {});
    // The next prompt is a file dialog of this kind; it answers OK with path and filter index
    // (0 keeps the preselected one), or Cancel when path is empty.
    CScriptedPrompts& ExpectFileDialog(PromptKind kind, const QString& path, int nFilterIndex = 0);
    // The next prompt is the folder chooser; it answers OK with the folder, or Cancel when folder
    // is empty. whileOpen sees the request (its fileName is the initial folder).
    CScriptedPrompts& ExpectFolderDialog(const QString& folder, WhileOpen whileOpen = {});
    // The next prompt is a popup menu; it answers the command (0: closed without a choice).
    // whileOpen sees the menu with its items updated.
    CScriptedPrompts& ExpectPopupMenu(UINT nCommand, WhileOpen whileOpen = {});
    // The next prompt is the colour dialog; it answers OK with the colour, or Cancel when
    // bCancel is set.
    CScriptedPrompts& ExpectColorDialog(COLORREF crColor, bool bCancel = false, WhileOpen whileOpen = {});

    CPromptAnswer Respond(const CPromptRequest& request) override;

    const std::vector<CPromptRequest>& Received() const { return m_received; }
    size_t Remaining() const { return m_script.size(); }

private:
    struct Step {
        PromptKind kind;
        QString text;
        CPromptAnswer answer;
        WhileOpen whileOpen;
    };

    std::deque<Step> m_script;
    std::vector<CPromptRequest> m_received;
    IPromptResponder* m_pPrevious;
};

// The responder installed by the GUI test main: any prompt fails the test.
class CFailingPrompts : public IPromptResponder {
public:
    CPromptAnswer Respond(const CPromptRequest& request) override;
};

// The answer given to a prompt nobody expected: Cancel, No, OK for an OK box, or an empty path.
CPromptAnswer UnexpectedPromptAnswer(const CPromptRequest& request);

#pragma once

#include "platform/Dialog.h"

#include <deque>
#include <functional>
#include <vector>

// A dialog responder that answers modal dialogs from a test's script, like CScriptedPrompts
// does for prompts. Each step names the template id the next dialog must have and what to do
// with it: the action may act on the controls (ClickDlgButton) and answers the id the dialog
// ends with, unless a handler ended it already. A dialog the script does not expect fails the
// test and ends with IDCANCEL; so does a script left unused when the object dies. While it
// lives it is the installed responder.
class CScriptedDialogs : public IDialogResponder {
public:
    using Action = std::function<int(CDialog&)>;

    CScriptedDialogs();
    ~CScriptedDialogs() override;
    CScriptedDialogs(const CScriptedDialogs&) = delete;
    CScriptedDialogs& operator=(const CScriptedDialogs&) = delete;

    CScriptedDialogs& Expect(UINT nIDTemplate, Action action);
    // The next dialog has this template and is of class T (the test fails otherwise); the
    // action gets it as a T.
    template <class T>
    CScriptedDialogs& ExpectDialog(UINT nIDTemplate, std::function<int(T&)> action)
    {
        return Expect(nIDTemplate, [action = std::move(action)](CDialog& dialog) {
            T* typed = dynamic_cast<T*>(&dialog);
            if (typed == nullptr) {
                ReportWrongDialogClass(dialog);
                return static_cast<int>(IDCANCEL);
            }
            return action(*typed);
        });
    }
    static void ReportWrongDialogClass(CDialog& dialog);
    // The next dialog has this template and ends with nResult without any action.
    CScriptedDialogs& Expect(UINT nIDTemplate, int nResult);

    int Respond(CDialog& dialog) override;

    // The template ids of the dialogs shown, in order.
    const std::vector<UINT>& Received() const { return m_received; }
    size_t Remaining() const { return m_script.size(); }

private:
    struct Step {
        UINT nIDTemplate;
        Action action;
    };

    std::deque<Step> m_script;
    std::vector<UINT> m_received;
    IDialogResponder* m_pPrevious;
};

// The responder installed by the GUI test main: any dialog fails the test and ends with
// IDCANCEL.
class CFailingDialogs : public IDialogResponder {
public:
    int Respond(CDialog& dialog) override;
};

// Clicks the dialog's button nID as the user would (its handler runs); fails the test when the
// dialog has no enabled button of that id.
void ClickDlgButton(CDialog& dialog, UINT nID);

// Fills control nID as the user would: a line edit (its edit signal follows), a multi-line edit
// or an editable combo box; fails the test when there is no enabled, writable one.
void SetDlgItemText(CDialog& dialog, UINT nID, const QString& text);
// What control nID shows: the text of a label, an edit, a multi-line edit, a button or a combo
// box; fails the test and answers an empty text when there is no such control.
QString GetDlgItemText(CDialog& dialog, UINT nID);
// Whether control nID exists and is enabled.
bool IsDlgItemEnabled(CDialog& dialog, UINT nID);

/*
 * Sends every prompt down one path: the public functions fill a CPromptRequest, and ShowPrompt
 * hands it to the installed responder or to the runner for its kind. Each runner builds a modal Qt
 * widget, runs it and turns the outcome into a CPromptAnswer, which starts out as cancelled. A
 * shared counter tells how many prompts are open. Popup menus add a step on either side, updating
 * their items before and dispatching the chosen command after. Beeps have a separate recorder of
 * their own.
 */
#include "platform/Prompt.h"

#include "platform/CmdUI.h"
#include "platform/MenuResource.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QPointer>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Gives out the pointer itself by reference so that SetPromptResponder can swap it in place. The
// responder is not owned here and must live as long as it is installed.
IPromptResponder*& Responder()
{
    static IPromptResponder* responder = nullptr;
    return responder;
}

int& Depth()
{
    static int depth = 0;
    return depth;
}

// Counts a prompt for the length of a scope, so that every way out, an early return or an
// exception included, lowers the depth again.
class CPromptDepthGuard {
public:
    CPromptDepthGuard() { ++Depth(); }
    ~CPromptDepthGuard() { --Depth(); }
    CPromptDepthGuard(const CPromptDepthGuard&) = delete;
    CPromptDepthGuard& operator=(const CPromptDepthGuard&) = delete;
};

QString ApplicationTitle()
{
    // With no application object, or one without a name, the title comes from the string table.
    if (CWinApp* app = AfxGetApp(); app != nullptr && !app->m_pszAppName.isEmpty())
        return app->m_pszAppName;
    return LoadString(AFX_IDS_APP_TITLE);
}

// Pairs each Qt button with the answer it stands for. The order matters, because the default
// button is picked by its position in this list. An unlisted type gets a single OK.
std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(UINT buttons)
{
    switch (buttons) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT icon)
{
    switch (icon) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Prompts are children of the main window. Should that window be destroyed while a prompt's
// own event loop runs, Qt deletes the prompt with it; so prompts live on the heap, watched by a
// guarded pointer, and a prompt that went that way answers as if cancelled.
template <class Dialog>
class CWatchedDialog {
public:
    template <class... Args>
    explicit CWatchedDialog(Args&&... args) : m_dialog(new Dialog(std::forward<Args>(args)...)) {}
    // The guarded pointer is null when Qt has already deleted the dialog, and deleting null does
    // nothing, so the dialog is freed once either way.
    ~CWatchedDialog() { delete m_dialog.data(); }
    CWatchedDialog(const CWatchedDialog&) = delete;
    CWatchedDialog& operator=(const CWatchedDialog&) = delete;

    Dialog* operator->() const { return m_dialog.data(); }
    // Runs the dialog; false when it was destroyed while it ran.
    bool Exec(int& result)
    {
        // After a false return the dialog no longer exists, so callers must not use operator->
        // again.
        result = m_dialog->exec();
        return !m_dialog.isNull();
    }

private:
    QPointer<Dialog> m_dialog;
};

CPromptAnswer RunMessageBox(const CPromptRequest& request)
{
    CWatchedDialog<QMessageBox> box(IconOf(request.Icon()), request.caption, request.text, QMessageBox::NoButton,
                                    AfxGetMainWnd());
    const auto buttons = ButtonsOf(request.Buttons());
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const auto& [standard, answer] : buttons)
        made.emplace_back(box->addButton(standard), answer);
    // MB_YESNO with MB_DEFBUTTON2 gives index 1, the No button. An OK box has no index 1, so the
    // choice is then left to Qt.
    const size_t defaultIndex = static_cast<size_t>(request.DefaultButton());
    if (defaultIndex < made.size())
        box->setDefaultButton(static_cast<QPushButton*>(made[defaultIndex].first));
    CPromptAnswer answer;
    // Set before the box runs, so it holds both when the box is destroyed and when no listed
    // button was clicked.
    answer.nResult = GetEscapeAnswer(request.nType);
    int result = 0;
    if (!box.Exec(result))
        return answer;
    for (const auto& [button, value] : made)
        if (box->clickedButton() == button)
            answer.nResult = value;
    return answer;
}

CPromptAnswer RunFileDialog(const CPromptRequest& request)
{
    const bool open = request.kind == PromptKind::FileOpen;
    CWatchedDialog<QFileDialog> dialog(AfxGetMainWnd(), request.caption);
    // Qt's own dialog tells filters apart by their text, so two filters of one pattern stay
    // distinct; the patterns themselves are hidden because the texts already show them.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!open && !(request.flags & OFN_OVERWRITEPROMPT))
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    // The extension may come with a leading dot: ".txt" and "txt" both end up as "txt".
    QString suffix = request.defaultExt;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog->setDefaultSuffix(suffix);
    if (!request.filters.isEmpty()) {
        dialog->setNameFilters(request.filters);
        // Filter numbers count from 1 and the list from 0. Anything outside the list falls back to
        // the first filter: with three filters, 0 and 4 both select number 1.
        const int index = request.nFilterIndex >= 1 && request.nFilterIndex <= request.filters.size() ? request.nFilterIndex : 1;
        dialog->selectNameFilter(request.filters[index - 1]);
    }
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);

    CPromptAnswer answer;
    int result = 0;
    // Exec has to be tested first: when it fails, the dialog is gone and the later checks would go
    // through a null pointer.
    if (!dialog.Exec(result) || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return answer;
    answer.nResult = IDOK;
    answer.path = dialog->selectedFiles().constFirst();
    // indexOf gives -1 for a filter that is not in the list, so the answer is then 0, meaning
    // none.
    answer.nFilterIndex = static_cast<int>(request.filters.indexOf(dialog->selectedNameFilter())) + 1;
    return answer;
}

CPromptAnswer RunPopupMenu(const CPromptRequest& request)
{
    CPromptAnswer answer;
    if (request.pMenu == nullptr)
        return answer;
    QAction* chosen = request.pMenu->exec(request.ptScreen);
    // An item whose command is 0 counts as no choice, just like closing the menu.
    answer.nCommand = chosen != nullptr ? GetCommandId(chosen) : 0;
    answer.nResult = answer.nCommand != 0 ? IDOK : IDCANCEL;
    return answer;
}

CPromptAnswer RunColorDialogPrompt(const CPromptRequest& request)
{
    CWatchedDialog<QColorDialog> dialog(AfxGetMainWnd());
    dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    // The colour is passed channel by channel in both directions, so neither side depends on how
    // the other packs its channels.
    dialog->setCurrentColor(QColor(GetRValue(request.crColor), GetGValue(request.crColor), GetBValue(request.crColor)));
    CPromptAnswer answer;
    int result = 0;
    if (!dialog.Exec(result) || result != QDialog::Accepted)
        return answer;
    const QColor chosen = dialog->currentColor();
    answer.nResult = IDOK;
    answer.crColor = RGB(chosen.red(), chosen.green(), chosen.blue());
    return answer;
}

} // namespace

// The folder chooser's own window (FolderDialog.cpp).
CPromptAnswer RunFolderPrompt(const CPromptRequest& request);

IPromptResponder* SetPromptResponder(IPromptResponder* responder)
{
    return std::exchange(Responder(), responder);
}

IPromptResponder* GetPromptResponder()
{
    return Responder();
}

int GetPromptDepth()
{
    return Depth();
}

CPromptAnswer ShowPrompt(const CPromptRequest& request)
{
    // Raised before the responder is asked, so scripted prompts count as open too. A prompt opened
    // from within another brings the depth to 2.
    CPromptDepthGuard depth;
    if (IPromptResponder* responder = Responder())
        return responder->Respond(request);
    switch (request.kind) {
    case PromptKind::MessageBox: return RunMessageBox(request);
    case PromptKind::PopupMenu: return RunPopupMenu(request);
    case PromptKind::ColorDialog: return RunColorDialogPrompt(request);
    case PromptKind::Folder: return RunFolderPrompt(request);
    // FileOpen and FileSave both end here; RunFileDialog tells them apart by the kind.
    default: return RunFileDialog(request);
    }
}

UINT TrackPopupMenu(QMenu* pMenu, const QPoint& ptScreen, CCmdTarget* pTarget)
{
    if (pMenu == nullptr)
        return 0;
    // Must come before the menu is shown, since the user would otherwise see items in their old
    // state.
    if (pTarget != nullptr)
        UpdateMenuItems(pMenu, pTarget);
    CPromptRequest request;
    request.kind = PromptKind::PopupMenu;
    request.pMenu = pMenu;
    request.ptScreen = ptScreen;
    const UINT nCommand = ShowPrompt(request).nCommand;
    // By now ShowPrompt has returned and its depth count is down again, so the command does not
    // run as if the menu were still open. Without a target the caller gets the id and has to act
    // on it.
    if (nCommand != 0 && pTarget != nullptr)
        AfxDispatchCommand(pTarget, nCommand);
    return nCommand;
}

UINT TrackPopupMenu(UINT nIDResource, const QPoint& ptScreen, UINT nDefaultID, CCmdTarget* pTarget)
{
    // The popup is reached through this bar, so the bar is held until the menu has closed and the
    // command has run.
    const std::unique_ptr<QMenu> bar = LoadMenu(nIDResource);
    if (bar == nullptr || bar->actions().isEmpty())
        return 0;
    QMenu* popup = bar->actions().first()->menu();
    if (popup == nullptr)
        return 0;
    popup->setLayoutDirection(Qt::LeftToRight);
    // Takes the first plain item with the id, passing over submenus and separators. If none
    // matches, the menu opens without a default.
    if (nDefaultID != 0)
        for (QAction* action : popup->actions())
            if (action->menu() == nullptr && !action->isSeparator() && GetCommandId(action) == nDefaultID) {
                popup->setDefaultAction(action);
                break;
            }
    return TrackPopupMenu(popup, ptScreen, pTarget);
}

int GetEscapeAnswer(UINT nType)
{
    // Only the button bits count: MB_YESNO combined with MB_ICONQUESTION still gives IDNO.
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

int AfxMessageBox(const QString& text, UINT nType, UINT nIDHelp)
{
    CPromptRequest request;
    request.kind = PromptKind::MessageBox;
    request.caption = ApplicationTitle();
    request.text = text;
    request.nType = nType;
    request.nIDHelp = nIDHelp;
    return ShowPrompt(request).nResult;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    // The prompt's own id is its help id unless the caller gives one.
    return AfxMessageBox(LoadString(nIDPrompt), nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

namespace {

MessageBeepRecorder& BeepRecorder()
{
    static MessageBeepRecorder recorder;
    return recorder;
}

} // namespace

MessageBeepRecorder SetMessageBeepRecorder(MessageBeepRecorder recorder)
{
    MessageBeepRecorder previous = std::move(BeepRecorder());
    BeepRecorder() = std::move(recorder);
    return previous;
}

void MessageBeep(UINT nType)
{
    if (const MessageBeepRecorder& recorder = BeepRecorder())
        recorder(nType);
    else
        QApplication::beep();
}

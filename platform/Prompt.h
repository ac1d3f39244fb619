#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class CCmdTarget;
class QMenu;

// One service for every prompt: message boxes, file dialogs, popup menus and the colour dialog.
// A responder installed with SetPromptResponder answers instead of real dialogs (tests script
// their answers this way).

enum class PromptKind {
    MessageBox,
    FileOpen,
    FileSave,
    PopupMenu,    // a context menu tracked at a point; the answer is the chosen command
    ColorDialog,  // the colour dialog; the answer is the chosen colour
    Folder,       // the folder chooser: fileName is the initial folder, the answer's path the chosen one
};

// The colour dialog opens with its custom-colour part shown.
inline constexpr DWORD CC_FULLOPEN = 0x0002;

struct CPromptRequest {
    PromptKind kind = PromptKind::MessageBox;
    QString caption;       // the application title for message boxes; the dialog title otherwise
    // Message boxes.
    QString text;
    UINT nType = MB_OK;    // buttons | icon | default button
    UINT nIDHelp = 0;
    // File dialogs.
    QStringList filters;   // the dialog's name filters, already converted (see FileDialog.h)
    int nFilterIndex = 1;  // the preselected filter, counted from 1
    QString fileName;      // the proposed name
    QString defaultExt;
    DWORD flags = 0;       // file dialogs: OFN_ flags; the colour dialog: CC_ flags
    // Popup menus: the menu (its items already updated) and the screen point it opens at.
    QMenu* pMenu = nullptr;
    QPoint ptScreen;
    // The colour dialog: the colour it starts at.
    COLORREF crColor = 0;

    UINT Buttons() const { return nType & MB_TYPEMASK; }
    UINT Icon() const { return nType & MB_ICONMASK; }
    // 0 for the first button, 1 for the second.
    int DefaultButton() const { return (nType & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0; }
};

struct CPromptAnswer {
    int nResult = IDCANCEL;  // IDOK, IDCANCEL, IDYES, IDNO or IDRETRY
    QString path;            // file dialogs: the chosen path
    int nFilterIndex = 0;    // file dialogs: the chosen filter, counted from 1
    UINT nCommand = 0;       // popup menus: the chosen item's command, 0 for none
    COLORREF crColor = 0;    // the colour dialog: the chosen colour (with IDOK)
};

class IPromptResponder {
public:
    virtual ~IPromptResponder() = default;
    virtual CPromptAnswer Respond(const CPromptRequest& request) = 0;
};

// Installs a responder (null: real dialogs) and returns the one installed before.
IPromptResponder* SetPromptResponder(IPromptResponder* responder);
IPromptResponder* GetPromptResponder();

// Runs a prompt through the responder or as a real modal dialog.
CPromptAnswer ShowPrompt(const CPromptRequest& request);

// The number of prompts open now (idle processing waits while one is open).
int GetPromptDepth();

// A message box with the application title as caption; it works before any window exists.
// Returns IDOK, IDCANCEL, IDYES, IDNO or IDRETRY (closing the box answers Cancel, or No for
// Yes/No, or OK for an OK box).
int AfxMessageBox(const QString& text, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// The answer a box of this type gives when it is closed without a choice.
int GetEscapeAnswer(UINT nType);

// Tracks the menu at the screen point: its items are updated through pTarget's routing first,
// and the chosen item's command then runs there. Returns the command, 0 when none was chosen.
UINT TrackPopupMenu(QMenu* pMenu, const QPoint& ptScreen, CCmdTarget* pTarget);
// The same for the first popup of menu resource nIDResource, shown left-aligned at the screen
// point with the item of command nDefaultID (0: none) as its bold default item. 0 when the
// resource does not exist or nothing was chosen.
UINT TrackPopupMenu(UINT nIDResource, const QPoint& ptScreen, UINT nDefaultID, CCmdTarget* pTarget);

// A beep (MB_OK for the simple one); tests put a recorder in its place. Returns the recorder
// installed before (null: the desktop's beep).
using MessageBeepRecorder = std::function<void(UINT nType)>;
MessageBeepRecorder SetMessageBeepRecorder(MessageBeepRecorder recorder);
void MessageBeep(UINT nType);

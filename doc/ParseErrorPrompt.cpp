/*
 * Turns a parser message into a stop-or-continue answer, asking the user just when continuing is
 * possible.
 */
#include "doc/ParseErrorPrompt.h"

#include <QtCore/QString>

#include "platform/Prompt.h"

int ParseErrorPrompt(const std::string& message, int canContinue)
{
    const QString text = QString::fromStdString(message);
    if (!canContinue) {
        AfxMessageBox(text, MB_OK);
        return FALSE;
    }
    const int answer = AfxMessageBox(text + QStringLiteral("\n\nIgnore error and continue parsing?"),
                                     MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    // Any answer other than Yes stops the parse.
    return answer == IDYES ? TRUE : FALSE;
}

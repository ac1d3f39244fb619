#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <map>
#include <string_view>

// Access to the program's string table (res/strings.txt, compiled into the Qt resources).

// Parses string table text: lines of <id> "<text>" with the escapes \n, \r, \t, \\ and \";
// blank lines and lines starting with "#" are skipped. A malformed line is skipped as a whole.
std::map<UINT, QString> ParseStringTable(std::string_view text);

// The text of a string id; an id without text gives an empty text (and a warning in debug
// builds).
QString LoadString(UINT nID);

// Whether nID has a text (asks quietly: for ids whose text is optional, such as a menu item's
// status prompt).
BOOL HasString(UINT nID);

// Sets out to the text of nID; FALSE (and an empty text) when the id has none.
BOOL LoadString(QString& out, UINT nID);

// The status-bar prompt of a command: its text up to the first "\n".
QString LoadStatusPrompt(UINT nID);

// The tooltip of a command: its text after the first "\n", empty when there is none.
QString LoadToolTip(UINT nID);

// Replaces %1 and %2 in one pass: inserted text is never scanned again, and a "%" followed by
// anything else is copied as it stands (printf-style texts such as "Undoes %d action" keep
// their "%d" for their own formatter). A missing argument counts as empty text.
QString FormatStrings(const QString& format, const QString* args, int count);

// Loads nIDS and replaces %1 with s1 (and %2 with s2).
void AfxFormatString1(QString& out, UINT nIDS, const QString& s1);
void AfxFormatString2(QString& out, UINT nIDS, const QString& s1, const QString& s2);

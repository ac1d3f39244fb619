#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtGui/QKeySequence>

#include <map>
#include <memory>
#include <string_view>
#include <vector>

class CCmdTarget;
class QMenu;
class QMenuBar;

// Menus and accelerator tables kept as data in the program's resources (res/menus.txt and
// res/accelerators.txt).

// One entry of a menu: a command item, a separator or a popup with its own entries.
struct CMenuItemTemplate {
    enum class Kind { Item, Separator, Popup };
    Kind kind = Kind::Item;
    UINT nID = 0;
    QString text;
    std::vector<CMenuItemTemplate> items;
};

// Menu text: blocks "menu <id>" ... "end"; inside, "popup \"<text>\"" ... "end",
// "item <id> \"<text>\"" and "separator". Texts take the escapes \t, \\ and \". "#" starts a
// comment line. A malformed block is dropped as a whole.
std::map<UINT, std::vector<CMenuItemTemplate>> ParseMenuText(std::string_view text);

struct CAccelEntry {
    QKeySequence keys;
    UINT nID = 0;
};

// Accelerator text: blocks "accelerators <id>" ... "end" of lines "\"<keys>\" <command id>",
// keys in Qt's portable form ("Ctrl+Alt+1", "Shift+Delete").
std::map<UINT, std::vector<CAccelEntry>> ParseAcceleratorText(std::string_view text);

// The menu resource nID from the program's data; null when there is none.
const std::vector<CMenuItemTemplate>* FindMenuResource(UINT nID);
// A menu whose entries are those of resource nID (its top entries are usually popups); null
// when the resource does not exist. Each command item carries its id, its status tip (the
// first half of its id's string) and its tooltip (the second half).
std::unique_ptr<QMenu> LoadMenu(UINT nID);
// Adds the entries to pMenu as actions and submenus owned by it.
void FillMenu(QMenu* pMenu, const std::vector<CMenuItemTemplate>& items);
// Replaces the menu bar's menus with the popups of resource nID; FALSE when it does not exist.
BOOL LoadMenuBar(QMenuBar* pMenuBar, UINT nID);

// The accelerator table nID; empty when there is none.
std::vector<CAccelEntry> LoadAccelTable(UINT nID);

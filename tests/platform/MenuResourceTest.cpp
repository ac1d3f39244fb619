// Menus and accelerator tables as data: the text forms, malformed blocks, and the program's own
// tables.

#include "platform/CmdUI.h"
#include "platform/MenuResource.h"
#include "res/resource.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <gtest/gtest.h>

namespace {

using Kind = CMenuItemTemplate::Kind;

TEST(MenuResource, ParsesNestedPopupsItemsAndSeparators)
{
    // The doubled backslashes leave \\t and \\" in the text itself, and the parser has to turn
    // them into a tab and a quote. The three end lines close the inner popup, the File popup and
    // the menu, in that order.
    const auto menus = ParseMenuText("# a comment\n"
                                     "menu 7\n"
                                     "popup \"&File\"\n"
                                     "  item 100 \"&Open...\\tCtrl+O\"\n"
                                     "  separator\n"
                                     "  popup \"Sub \\\"menu\\\"\"\n"
                                     "    item 101 \"Deep\"\n"
                                     "  end\n"
                                     "end\n"
                                     "end\n");
    ASSERT_EQ(menus.count(7), 1u);
    const auto& top = menus.at(7);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].kind, Kind::Popup);
    EXPECT_EQ(top[0].text, QStringLiteral("&File"));
    // The children are the item, the separator and the nested popup; the indentation plays no
    // part.
    ASSERT_EQ(top[0].items.size(), 3u);
    EXPECT_EQ(top[0].items[0].nID, 100u);
    EXPECT_EQ(top[0].items[0].text, QStringLiteral("&Open...\tCtrl+O"));
    EXPECT_EQ(top[0].items[1].kind, Kind::Separator);
    EXPECT_EQ(top[0].items[2].text, QStringLiteral("Sub \"menu\""));
    EXPECT_EQ(top[0].items[2].items.at(0).nID, 101u);
}

TEST(MenuResource, MalformedBlocksAreDroppedWhole)
{
    // In order: an id that is no number, text without quotes, a missing closing quote, an id of
    // zero, an unknown word, and a popup that is never closed.
    const char* const cases[] = {
        "menu 1\nitem x \"bad id\"\nend\n",
        "menu 1\nitem 5 no quotes\nend\n",
        "menu 1\nitem 5 \"unterminated\nend\n",
        "menu 1\nitem 0 \"zero id\"\nend\n",
        "menu 1\nfrobnicate\nend\n",
        "menu 1\npopup \"open\"\nitem 5 \"x\"\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // A good block follows each bad one, but the loop asks only about menu 1. Whether the next
        // block still reads is checked separately below.
        const std::string withGood = std::string(text) + "menu 2\nitem 9 \"fine\"\nend\n";
        const auto menus = ParseMenuText(withGood);
        EXPECT_EQ(menus.count(1), 0u);
    }
    // A block after a bad one still reads.
    const auto menus = ParseMenuText("menu 1\nitem x \"bad\"\nend\nmenu 2\nitem 9 \"fine\"\nend\n");
    ASSERT_EQ(menus.count(2), 1u);
    EXPECT_EQ(menus.at(2).at(0).nID, 9u);
}

TEST(MenuResource, AcceleratorTables)
{
    const auto tables = ParseAcceleratorText("accelerators 3\n"
                                             "\"Ctrl+Alt+Shift+L\" 32831\n"
                                             "\"Shift+Del\" 57635\n"
                                             "end\n"
                                             "accelerators 4\n"
                                             "\"NoSuchKey+\" 1\n"
                                             "end\n");
    ASSERT_EQ(tables.count(3), 1u);
    // One key name that cannot be read drops the whole table, just as a bad line drops a menu.
    EXPECT_EQ(tables.count(4), 0u);
    const auto& entries = tables.at(3);
    ASSERT_EQ(entries.size(), 2u);
    // Modifiers combine as flags, so their order in the text does not matter. The next entry shows
    // that the short name Del is understood.
    EXPECT_EQ(entries[0].keys, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_L));
    EXPECT_EQ(entries[0].nID, 32831u);
    EXPECT_EQ(entries[1].keys, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
}

TEST(MenuResource, TheProgramsMenusAndKeys)
{
    QMenuBar bar;
    ASSERT_TRUE(LoadMenuBar(&bar, IDR_MAINFRAME));
    QStringList titles;
    for (QAction* action : bar.actions())
        titles << action->text();
    // Compares text and order, so renaming, adding or moving a top-level menu means changing this
    // list as well.
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Layout", "&Camera", "&Tools", "&Help"}));
    const struct {
        UINT menu;
        const char* popup;
    } popups[] = {{IDR_MENU_PLAN, "&Object"}, {IDR_MENU_TEXTURE_MAPPER, "Tran&sform"}, {IDR_MENU_PAINTER, "&Paint"}};
    for (const auto& row : popups) {
        SCOPED_TRACE(row.menu);
        // The returned pointer owns the menu, and the actions and popup read below live only as
        // long as it does.
        std::unique_ptr<QMenu> menu = LoadMenu(row.menu);
        ASSERT_NE(menu, nullptr);
        ASSERT_FALSE(menu->actions().isEmpty());
        // The popup hangs below the first action of the loaded menu. This has to stop the test on
        // null, as the next line dereferences it.
        ASSERT_NE(menu->actions().front()->menu(), nullptr);
        EXPECT_EQ(menu->actions().front()->menu()->title(), QString::fromUtf8(row.popup));
    }
    // The texture mapper's popup in its order.
    std::unique_ptr<QMenu> txm = LoadMenu(IDR_MENU_TEXTURE_MAPPER);
    std::vector<UINT> ids;
    for (QAction* action : txm->actions().front()->menu()->actions())
        ids.push_back(GetCommandId(action));
    // Separators report id 0, so the list also fixes where the groups divide. The order is that of
    // the display, not of the numbers: 40168 comes before 40164.
    EXPECT_EQ(ids, std::vector<UINT>({40160, 40161, 0, 40168, 40169, 40164, 40165, 40166, 40167, 0, 40162, 40163}));
    // An unknown id gives null for a menu, but an empty list for an accelerator table.
    EXPECT_EQ(LoadMenu(9999), nullptr);

    const std::vector<CAccelEntry> keys = LoadAccelTable(IDR_MAINFRAME);
    // Counts the main window's whole table, so adding or removing a shortcut means changing this
    // number.
    EXPECT_EQ(keys.size(), 35u);
    EXPECT_TRUE(LoadAccelTable(9999).empty());
}

} // namespace

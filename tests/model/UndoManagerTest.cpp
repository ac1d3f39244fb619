/*
 * Checks an undo history through its public calls, using a small action that swaps an int and logs
 * what it did. Actions enter through AddAction, which performs them and, if they are kept, stores
 * them in the open group or directly in the undo list; Undo and Redo then pass entries between two
 * lists indexed from the newest. The tests watch four things: the ints, the log order, the count
 * of destroyed actions, and the state number. Groups must be closed from the inside out, and only
 * the close of the outermost non-empty one adds an undo entry and a new state number.
 */
#include "model/UndoManager.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/ListEditAction.h"

namespace {

// Sets an int and logs every exchange as "name=value"; counts its own destruction.
struct CLog {
    std::vector<std::string> lines;
    // Counts only CSetIntAction objects; the groups and counter actions that the manager frees
    // along with them don't show up here.
    int deleted = 0;
};

class CSetIntAction final : public CUndoAction {
public:
    CSetIntAction(CLog* log, std::string name, int* target, int value)
        : m_log(log), m_name(std::move(name)), m_target(target), m_value(value) {}
    ~CSetIntAction() override { ++m_log->deleted; }
    // One swap serves for do, undo and redo, so the argument is ignored. With a target of 0 and
    // m_value 5, the first call leaves 5 and 0, the second 0 and 5 again. The log line is written
    // after the swap and so shows the value just put in place: undoing that edit of a logs "a=0".
    void Exchange(bool) override
    {
        std::swap(*m_target, m_value);
        m_log->lines.push_back(m_name + "=" + std::to_string(*m_target));
    }

private:
    CLog* m_log;
    std::string m_name;
    int* m_target;
    // The value the next Exchange will install: the new one before the action is performed, the
    // replaced one afterwards.
    int m_value;
};

struct UndoFixture {
    CUndoManager manager;
    CLog log;
    int a = 0;
    int b = 0;

    // Performs the edit at once, even with keep false; keep decides only whether the action is
    // stored afterwards. Any target other than a is logged as "b".
    void Set(int* target, int value, bool keep = true)
    {
        manager.AddAction(std::make_unique<CSetIntAction>(&log, target == &a ? "a" : "b", target, value), keep);
    }
    // Makes one complete undo entry holding a single edit of a, with id readable later through
    // GetUndoNameId or GetRedoNameId.
    void Group(uint32_t id, int value)
    {
        manager.BeginGroup(id);
        Set(&a, value);
        manager.EndGroup();
    }
};

struct CItem : CSListLink<CItem> {
    int id;
    explicit CItem(int i) : id(i) {}
};

// Flattens the list from head to tail, so that one comparison checks both membership and order.
std::vector<int> Ids(const CSList<CItem>& list)
{
    std::vector<int> ids;
    for (const CItem* p : list)
        ids.push_back(p->id);
    return ids;
}

struct UndoCase {
    const char* name;
    std::function<void(UndoFixture&)> run;
};

TEST(UndoManager, HistoryCases)
{
    const UndoCase cases[] = {
        {"the 26th group pushed with limit 25 deletes the oldest",
         [](UndoFixture& f) {
             for (int i = 1; i <= 26; ++i)
                 f.Group(static_cast<uint32_t>(i), i);
             EXPECT_EQ(f.manager.GetUndoCount(), 25);
             // Index 0 is the newest entry, so 24 is the oldest of the 25 left: groups 26 down to
             // 2 remain.
             EXPECT_EQ(f.manager.GetUndoNameId(24), 2u);
             EXPECT_EQ(f.log.deleted, 1);  // the oldest group's action went with it
         }},
        {"an empty group leaves no entry, keeps the state and the redo list",
         [](UndoFixture& f) {
             f.Group(1, 5);
             f.manager.Undo();
             const uint32_t state = f.manager.GetState();
             // Group 1 sits in the redo list at this point. Closing a group without actions must
             // not count as a new edit, or opening and closing one would cost the user that redo
             // step.
             f.manager.BeginGroup(2);
             f.manager.EndGroup();
             EXPECT_EQ(f.manager.GetUndoCount(), 0);
             EXPECT_EQ(f.manager.GetRedoCount(), 1);
             EXPECT_EQ(f.manager.GetState(), state);
         }},
        {"recording a kept action empties the redo list; undoing does not",
         [](UndoFixture& f) {
             f.Set(&f.a, 1);
             f.Set(&f.b, 2);
             f.manager.Undo();
             EXPECT_EQ(f.manager.GetRedoCount(), 1);
             f.manager.Undo();
             EXPECT_EQ(f.manager.GetRedoCount(), 2);
             f.Set(&f.b, 3);
             EXPECT_EQ(f.manager.GetRedoCount(), 0);
             // The two freed actions are a=1 and b=2, which were waiting in the redo list; b=3 is
             // now held by the undo list.
             EXPECT_EQ(f.log.deleted, 2);
         }},
        {"a group of two undoes newest first and redoes in the first order",
         [](UndoFixture& f) {
             const uint32_t before = f.manager.GetState();
             f.manager.BeginGroup(7);
             f.Set(&f.a, 1);
             f.Set(&f.b, 2);
             f.manager.EndGroup();
             const uint32_t group = f.manager.GetState();
             EXPECT_NE(group, before);
             // Drops the lines logged while recording, so the comparison below sees the undo order
             // alone.
             f.log.lines.clear();
             f.manager.Undo();
             EXPECT_EQ(f.log.lines, (std::vector<std::string>{"b=0", "a=0"}));
             EXPECT_EQ(f.manager.GetState(), before);
             f.log.lines.clear();
             f.manager.Redo();
             EXPECT_EQ(f.log.lines, (std::vector<std::string>{"a=1", "b=2"}));
             EXPECT_EQ(f.manager.GetState(), group);
         }},
        {"a nested group is undone with its outer group",
         [](UndoFixture& f) {
             f.manager.BeginGroup(1);
             f.Set(&f.a, 1);
             f.manager.BeginGroup(2);
             f.Set(&f.b, 2);
             f.manager.EndGroup();
             f.manager.EndGroup();
             EXPECT_EQ(f.manager.GetUndoCount(), 1);
             f.manager.Undo();
             EXPECT_EQ(f.a, 0);
             EXPECT_EQ(f.b, 0);
         }},
        {"aborting a group with actions restores the scene and keeps the undo list",
         [](UndoFixture& f) {
             f.Group(1, 3);
             const uint32_t state = f.manager.GetState();
             f.manager.BeginGroup(2);
             f.Set(&f.a, 4);
             f.Set(&f.b, 5);
             // Abort exchanges the recorded actions back, taking a from 4 to 3 and b from 5 to 0.
             // The 3 belongs to the closed group 1, which stays in the undo list.
             f.manager.AbortGroup();
             EXPECT_EQ(f.a, 3);
             EXPECT_EQ(f.b, 0);
             EXPECT_EQ(f.manager.GetUndoCount(), 1);
             EXPECT_EQ(f.manager.GetUndoNameId(0), 1u);
             EXPECT_EQ(f.manager.GetState(), state);
             EXPECT_FALSE(f.manager.IsGroupOpen());
         }},
        {"SetLimit(-1) trims nothing; SetLimit(3) keeps the 3 newest",
         [](UndoFixture&) {
             CLog log;
             int value = 0;
             CUndoList list(-1);
             for (int i = 1; i <= 10; ++i)
                 list.Push(std::make_unique<CSetIntAction>(&log, std::to_string(i), &value, i));
             // For a bare list -1 means no limit. The manager differs: it turns a negative limit
             // into 0.
             list.SetLimit(-1);
             EXPECT_EQ(list.GetCount(), 10);
             list.SetLimit(3);
             EXPECT_EQ(list.GetCount(), 3);
             // Actions 1 to 7 are freed, 8 to 10 stay.
             EXPECT_EQ(log.deleted, 7);
             EXPECT_EQ(list.GetNewest(), list.GetAt(0));
             // Two steps from the newest of three entries must land on the oldest.
             EXPECT_EQ(CUndoList::GetOlder(CUndoList::GetOlder(list.GetNewest())), list.GetOldest());
         }},
        {"a list-edit move exchanged twice returns to the end of its first list",
         [](UndoFixture&) {
             CSList<CItem> first, second;
             // Both lists own their items, since nothing here deletes the items made with new and
             // the moved one changes lists.
             first.SetOwnsItems(true);
             second.SetOwnsItems(true);
             auto* moved = new CItem(1);
             first.AddTail(moved);
             first.AddTail(new CItem(2));
             second.AddTail(new CItem(3));
             CListEditAction<CItem> move(&first, moved, CListEditAction<CItem>::kMove);
             move.SetSecondList(&second);
             move.Exchange(true);
             EXPECT_EQ(Ids(first), (std::vector<int>{2}));
             EXPECT_EQ(Ids(second), (std::vector<int>{3, 1}));
             // The argument is true both times, so the way back has to come from the action's own
             // record of where the item is. The item is appended at the tail, so first ends as 2,
             // 1 and not in its starting order 1, 2.
             move.Exchange(true);
             EXPECT_EQ(Ids(first), (std::vector<int>{2, 1}));
             EXPECT_EQ(Ids(second), (std::vector<int>{3}));
         }},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so counts, state numbers and the log start afresh.
        UndoFixture f;
        c.run(f);
    }
}

// With no room in the history the edit still takes effect; its action is freed once the group
// closes.
TEST(UndoManager, LimitZeroPerformsAndKeepsNothing)
{
    UndoFixture f;
    f.manager.SetLimit(0);
    f.Group(1, 9);
    EXPECT_EQ(f.a, 9);
    EXPECT_EQ(f.manager.GetUndoCount(), 0);
    EXPECT_EQ(f.log.deleted, 1);
}

TEST(UndoManager, SetLimitReachesBothLists)
{
    UndoFixture f;
    for (int i = 1; i <= 6; ++i)
        f.Group(static_cast<uint32_t>(i), i);
    // Undoes groups 6, 5, 4 and 3 in that order, which leaves 2 and 1 to undo and makes 3 the
    // newest redo entry and 6 the oldest. A limit of 3 then drops only group 6 and leaves the
    // shorter undo list whole.
    for (int i = 0; i < 4; ++i)
        f.manager.Undo();
    ASSERT_EQ(f.manager.GetUndoCount(), 2);
    ASSERT_EQ(f.manager.GetRedoCount(), 4);
    f.manager.SetLimit(3);
    EXPECT_EQ(f.manager.GetUndoList().GetLimit(), 3);
    EXPECT_EQ(f.manager.GetRedoList().GetLimit(), 3);
    EXPECT_EQ(f.manager.GetUndoCount(), 2);
    EXPECT_EQ(f.manager.GetRedoCount(), 3);
    // The oldest redo entry is the one undone first: group 6.
    EXPECT_EQ(f.manager.GetRedoNameId(2), 5u);
    // A loaded value below 0 keeps nothing.
    f.manager.SetLimit(-4);
    EXPECT_EQ(f.manager.GetLimit(), 0);
    EXPECT_EQ(f.manager.GetUndoCount(), 0);
    EXPECT_EQ(f.manager.GetRedoCount(), 0);
}

// Clear drops the history and the open groups but leaves the edited values and the state number as
// they are, unlike AbortGroup, which puts values back.
TEST(UndoManager, ClearClosesNestedGroupsWithoutUndoing)
{
    UndoFixture f;
    f.Group(1, 1);
    f.manager.Undo();
    f.Set(&f.b, 7);  // outside a group: empties the redo list
    f.Group(2, 2);
    const uint32_t state = f.manager.GetState();
    f.manager.BeginGroup(3);
    f.Set(&f.a, 3);
    f.manager.BeginGroup(4);
    f.Set(&f.b, 4);
    // Already 1 here: the action of group 1 was freed when b=7 emptied the redo list. Hence the
    // check on the difference.
    const int deletedBefore = f.log.deleted;
    f.manager.Clear();
    EXPECT_FALSE(f.manager.IsGroupOpen());
    EXPECT_EQ(f.a, 3);
    EXPECT_EQ(f.b, 4);
    EXPECT_EQ(f.manager.GetUndoCount(), 0);
    EXPECT_EQ(f.manager.GetRedoCount(), 0);
    EXPECT_EQ(f.manager.GetState(), state);
    // The action of each open group, b=7 and group 2's action.
    EXPECT_EQ(f.log.deleted - deletedBefore, 4);
    // Recording goes to the undo list again.
    f.Set(&f.a, 5);
    EXPECT_EQ(f.manager.GetUndoCount(), 1);
}

TEST(UndoManager, DestroyingWithOpenGroupsFreesThem)
{
    // Declared outside the inner scope so that it outlives the manager and can be read once the
    // open groups are gone.
    CLog log;
    int value = 0;
    {
        CUndoManager manager;
        manager.BeginGroup(1);
        manager.AddAction(std::make_unique<CSetIntAction>(&log, "v", &value, 1), true);
        manager.BeginGroup(2);
        manager.AddAction(std::make_unique<CSetIntAction>(&log, "v", &value, 2), true);
    }
    EXPECT_EQ(log.deleted, 2);
    // Destroying the manager frees the actions without exchanging them back, so the last value
    // stays.
    EXPECT_EQ(value, 2);
}

TEST(UndoManager, CounterActionIsTheOutermostGroupsNewest)
{
    UndoFixture f;
    f.manager.BeginGroup(1);
    f.Set(&f.a, 1);
    f.manager.BeginGroup(2);
    f.Set(&f.b, 2);
    f.manager.EndGroup();
    f.manager.EndGroup();
    auto* outer = dynamic_cast<CUndoGroup*>(f.manager.GetUndoList().GetNewest());
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->GetOwnList().GetCount(), 3);  // a, the inner group, the counter
    EXPECT_NE(dynamic_cast<CUndoCounterAction*>(outer->GetOwnList().GetNewest()), nullptr);
    // Counting from the newest, the counter is at 0, the inner group at 1 and the edit of a at 2.
    auto* inner = dynamic_cast<CUndoGroup*>(outer->GetOwnList().GetAt(1));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetOwnList().GetCount(), 1);  // no counter in a nested group
    EXPECT_EQ(inner->GetNameId(), 2u);
}

TEST(UndoManager, NameIdsNewestFirst)
{
    UndoFixture f;
    f.Group(11, 1);
    f.Group(12, 2);
    f.Group(13, 3);
    f.manager.Undo();
    f.manager.Undo();
    EXPECT_EQ(f.manager.GetUndoNameId(0), 11u);
    // Group 13 was undone first and 12 after it, so 12 is the newest redo entry and the next one
    // to be redone.
    EXPECT_EQ(f.manager.GetRedoNameId(0), 12u);
    EXPECT_EQ(f.manager.GetRedoNameId(1), 13u);
    // Plain actions have no name.
    f.Set(&f.b, 4);
    EXPECT_EQ(f.manager.GetUndoNameId(0), 0u);
}

TEST(UndoManager, StateNumberReturnsOnUndoAndNeverRepeats)
{
    UndoFixture f;
    const uint32_t s0 = f.manager.GetState();
    f.Group(1, 1);
    const uint32_t s1 = f.manager.GetState();
    f.manager.Undo();
    EXPECT_EQ(f.manager.GetState(), s0);
    f.manager.Redo();
    EXPECT_EQ(f.manager.GetState(), s1);
    f.manager.Undo();
    // The undo has brought the number back to s0. If the next number were derived from that, s1
    // could come up again for a different scene.
    f.Group(2, 2);  // a new branch of history takes a fresh number
    const uint32_t s2 = f.manager.GetState();
    EXPECT_NE(s2, s0);
    EXPECT_NE(s2, s1);
    // Actions outside any group leave the number alone.
    f.Set(&f.b, 5);
    EXPECT_EQ(f.manager.GetState(), s2);
}

// Kept actions inside an open group leave the redo list alone; the outermost group that closes
// with actions empties it, as do kept actions outside any group.
TEST(UndoManager, RedoListSurvivesUntilTheOutermostGroupCloses)
{
    UndoFixture f;
    f.Group(1, 1);
    f.Group(2, 2);
    f.manager.Undo();
    ASSERT_EQ(f.manager.GetRedoCount(), 1);

    f.manager.BeginGroup(3);
    f.Set(&f.b, 8);
    f.manager.BeginGroup(4);
    f.Set(&f.b, 9);
    f.manager.EndGroup();
    EXPECT_EQ(f.manager.GetRedoCount(), 1) << "inside a group";
    // Group 4 is already closed inside group 3, so this takes back both edits: b goes from 9 to 8
    // and then to 0.
    f.manager.AbortGroup();
    EXPECT_EQ(f.manager.GetRedoCount(), 1) << "an aborted group keeps the redo history";
    EXPECT_EQ(f.b, 0);
    // Shows that the surviving redo entry still works and isn't merely counted; the Undo after it
    // returns the entry to the redo list for the second half.
    f.manager.Redo();
    EXPECT_EQ(f.a, 2);
    f.manager.Undo();

    f.manager.BeginGroup(5);
    f.Set(&f.b, 8);
    EXPECT_EQ(f.manager.GetRedoCount(), 1);
    f.manager.EndGroup();
    EXPECT_EQ(f.manager.GetRedoCount(), 0) << "the outermost non-empty group closed";
}

TEST(UndoManager, UnkeptActionTouchesNoState)
{
    UndoFixture f;
    f.Group(1, 1);
    f.manager.Undo();
    f.manager.BeginGroup(2);
    f.Set(&f.b, 6, false);
    EXPECT_EQ(f.b, 6);
    // The unkept action is freed straight after being performed. Group 1's action is still alive
    // in the redo list and isn't counted.
    EXPECT_EQ(f.log.deleted, 1);
    EXPECT_EQ(f.manager.GetUndoCount(), 0);
    f.manager.EndGroup();  // still empty: no entry, no number, redo kept
    EXPECT_EQ(f.manager.GetRedoCount(), 1);
    EXPECT_EQ(f.manager.GetUndoCount(), 0);
}

TEST(UndoManager, CallsWithoutAnythingToActOnChangeNothing)
{
    UndoFixture f;
    f.manager.Undo();
    f.manager.Redo();
    f.manager.EndGroup();
    f.manager.AbortGroup();
    EXPECT_EQ(f.manager.GetState(), 0u);
    EXPECT_EQ(f.manager.GetUndoCount(), 0);
    EXPECT_EQ(f.manager.GetRedoCount(), 0);
    // An empty list gives 0, the same answer as for an action without a name.
    EXPECT_EQ(f.manager.GetUndoNameId(0), 0u);
}

TEST(UndoManager, CurrentManagerIsSetExplicitly)
{
    // The current manager is a global shared with other tests, so its value is saved here and put
    // back at the end, before the local managers go out of scope.
    CUndoManager* previous = GetCurrentUndoManager();
    SetCurrentUndoManager(nullptr);
    CUndoManager first;
    CUndoManager second;
    EXPECT_EQ(GetCurrentUndoManager(), nullptr) << "constructing a manager installs nothing";

    CLog log;
    int value = 0;
    // Without a current manager a kept edit is still performed, and leaves no trace.
    AddUndoAction(std::make_unique<CSetIntAction>(&log, "v", &value, 1), true);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(log.deleted, 1);

    SetCurrentUndoManager(&second);
    AddUndoAction(std::make_unique<CSetIntAction>(&log, "v", &value, 2), true);
    AddUndoAction(std::make_unique<CSetIntAction>(&log, "v", &value, 3), false);
    EXPECT_EQ(value, 3);
    // Only the kept edit is stored; the unkept one changed value to 3 and left no entry.
    EXPECT_EQ(second.GetUndoCount(), 1);
    EXPECT_EQ(first.GetUndoCount(), 0);
    SetCurrentUndoManager(previous);
}

} // namespace

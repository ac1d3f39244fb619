/*
 * Exercises the intrusive singly linked list through its public calls, where the link sits inside
 * the item itself. Most cases build a list over items the test owns, change it, and then compare
 * the walked values as well as the head, tail and count, because a stale tail does not show in a
 * walk. The last two cases use items that count their own lives, which tells an owning list from
 * one that leaves its items alone.
 */
#include "model/SList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Item : CSListLink<Item> {
    explicit Item(int v) : value(v) {}
    int value;
};

// The values in list order, walked through the links.
std::vector<int> Values(const CSList<Item>& list)
{
    std::vector<int> values;
    for (const Item* item : list)
        values.push_back(item->value);
    return values;
}

// A list over caller-owned items 0..n-1.
struct Fixture {
    explicit Fixture(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Each item gets its own heap address, so the links and the list's pointers stay valid
            // when the vector grows and moves its elements.
            items.push_back(std::make_unique<Item>(i));
            list.AddTail(items.back().get());
        }
    }
    Item* operator[](int i) { return items[i].get(); }

    // Declared before the list and therefore destroyed after it, so the items outlive the list
    // that links them.
    std::vector<std::unique_ptr<Item>> items;
    CSList<Item> list;
};

TEST(SList, NewListIsEmpty)
{
    CSList<Item> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_FALSE(list.GetOwnsItems());
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.RemoveTail(), nullptr);
    CSceneList<Item> scene;
    EXPECT_EQ(scene.GetLive(), 0);
    EXPECT_FALSE(scene.GetOwnsItems());
    scene.SetLive(0xFFFF);
    EXPECT_EQ(scene.GetLive(), 0xFFFF);
}

TEST(SList, AddHeadAndTail)
{
    Item a(1), b(2), c(3);
    CSList<Item> list;
    list.AddTail(&b);
    list.AddHead(&a);
    list.AddTail(&c);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetTail(), &c);
    EXPECT_EQ(CSList<Item>::GetNext(&a), &b);
    EXPECT_EQ(CSList<Item>::GetNext(&c), nullptr);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(SList, InsertAt)
{
    struct Case {
        int initial;
        int index;
        std::vector<int> expected;  // the new item is 99
        bool isTail;
    };
    // An index at or below 0 puts the item in front, and one at or past the count appends it: with
    // three items, -4 gives 99, 0, 1, 2 and 10 gives 0, 1, 2, 99. In an empty list the new item is
    // the tail whichever of the three indexes is used.
    const Case cases[] = {
        {0, 0, {99}, true},
        {0, 5, {99}, true},
        {0, -1, {99}, true},
        {3, 0, {99, 0, 1, 2}, false},
        {3, -4, {99, 0, 1, 2}, false},
        {3, 1, {0, 99, 1, 2}, false},
        {3, 2, {0, 1, 99, 2}, false},
        {3, 3, {0, 1, 2, 99}, true},
        {3, 10, {0, 1, 2, 99}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << " items, index " << c.index);
        Fixture f(c.initial);
        Item added(99);
        f.list.InsertAt(&added, c.index);
        EXPECT_EQ(Values(f.list), c.expected);
        EXPECT_EQ(f.list.GetCount(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(f.list.GetTail() == &added, c.isTail);
        // The tail still ends the list: appending goes after it.
        Item after(100);
        f.list.AddTail(&after);
        EXPECT_EQ(Values(f.list).back(), 100);
    }
}

TEST(SList, Remove)
{
    {
        Fixture f(1);
        f.list.Remove(f[0]);
        EXPECT_EQ(f.list.GetHead(), nullptr);
        EXPECT_EQ(f.list.GetTail(), nullptr);
        EXPECT_TRUE(f.list.IsEmpty());
        EXPECT_EQ(f.list.GetCount(), 0);
    }
    {
        Fixture f(3);
        // Removing the last item has to move the tail back to its predecessor. With a stale tail
        // the later AddTail would link behind the removed item, and 7 would be missing from the
        // walk.
        f.list.Remove(f[2]);
        EXPECT_EQ(f.list.GetTail(), f[1]);
        EXPECT_EQ(Values(f.list), (std::vector<int>{0, 1}));
        Item d(7);
        f.list.AddTail(&d);
        EXPECT_EQ(Values(f.list), (std::vector<int>{0, 1, 7}));
    }
    {
        Fixture f(3);
        f.list.Remove(f[1]);
        EXPECT_EQ(Values(f.list), (std::vector<int>{0, 2}));
        // The removed item's own link is left as it was.
        EXPECT_EQ(CSList<Item>::GetNext(f[1]), f[2]);
        f.list.Remove(f[0]);
        EXPECT_EQ(f.list.GetHead(), f[2]);
        EXPECT_EQ(f.list.GetTail(), f[2]);
    }
    {
        Fixture f(3);
        Item stranger(5);
        // An item that is not in the list and a null pointer are both accepted and change neither
        // values, count nor tail.
        f.list.Remove(&stranger);
        f.list.Remove(nullptr);
        EXPECT_EQ(Values(f.list), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(f.list.GetCount(), 3);
        EXPECT_EQ(f.list.GetTail(), f[2]);
    }
}

TEST(SList, RemoveHeadAndTail)
{
    Fixture f(3);
    EXPECT_EQ(f.list.RemoveTail(), f[2]);
    EXPECT_EQ(f.list.GetTail(), f[1]);
    EXPECT_EQ(f.list.RemoveHead(), f[0]);
    EXPECT_EQ(f.list.GetHead(), f[1]);
    // One item is left here, so this removal has to clear the head and the tail together.
    EXPECT_EQ(f.list.RemoveTail(), f[1]);
    EXPECT_TRUE(f.list.IsEmpty());
    EXPECT_EQ(f.list.GetTail(), nullptr);
    EXPECT_EQ(f.list.RemoveHead(), nullptr);
}

TEST(SList, GetAtAndFind)
{
    Fixture f(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.list.GetAt(i), f[i]);
        EXPECT_EQ(f.list.Find(f[i]), i);
    }
    EXPECT_EQ(f.list.GetAt(f.list.GetCount()), nullptr);
    EXPECT_EQ(f.list.GetAt(-1), nullptr);
    Item stranger(5);
    EXPECT_EQ(f.list.Find(&stranger), -1);
    EXPECT_EQ(f.list.Find(nullptr), -1);
}

TEST(SList, WalkMayRemoveTheCurrentItem)
{
    Fixture f(5);
    // Removing the current item must not break the walk: 3 can only go if the loop carries on past
    // the removed 1.
    for (Item* item : f.list) {
        if (item->value % 2 == 1)
            f.list.Remove(item);
    }
    EXPECT_EQ(Values(f.list), (std::vector<int>{0, 2, 4}));
}

// Items that count their lives and own memory of their own, so that a missed or a wrong
// destructor shows as a count and as a leak.
struct Node : CSListLink<Node> {
    // Shared by all nodes, so a test that counts sets it to 0 first rather than inherit a
    // remainder from an earlier test.
    static inline int s_alive = 0;
    Node() { ++s_alive; }
    // Virtual because the lists and pointers hold Node while the objects may be NamedNode;
    // deleting through the base must free the string and the vector too.
    virtual ~Node() { --s_alive; }
};

struct NamedNode : Node {
    std::string name = std::string(100, 'n');
    std::vector<int> payload = std::vector<int>(64, 1);
};

TEST(SList, OwningListDeletesItsItems)
{
    Node::s_alive = 0;
    {
        CSList<Node> list;
        list.SetOwnsItems(true);
        EXPECT_TRUE(list.GetOwnsItems());
        list.AddTail(new NamedNode);
        list.AddTail(new Node);
        list.AddHead(new NamedNode);
        // Even an owning list hands the node back undeleted: all three are still alive, and the
        // caller deletes the one taken. The list's destructor then takes the count from 2 to 0.
        Node* taken = list.RemoveHead();
        EXPECT_EQ(Node::s_alive, 3);
        delete taken;
    }
    EXPECT_EQ(Node::s_alive, 0);
}

TEST(SList, NonOwningListLeavesItsItems)
{
    Node::s_alive = 0;
    // Lives outside the block, so the count of 3 after it shows that the list's destructor deleted
    // none of the nodes.
    std::vector<std::unique_ptr<Node>> owned;
    {
        CSceneList<Node> list;
        for (int i = 0; i < 3; ++i) {
            owned.push_back(std::make_unique<NamedNode>());
            list.AddTail(owned.back().get());
        }
    }
    EXPECT_EQ(Node::s_alive, 3);
    owned.clear();
    EXPECT_EQ(Node::s_alive, 0);
}

} // namespace

#include "platform/IdleTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_steps;

class CNamedTask : public CIdleTask {
public:
    explicit CNamedTask(std::string name) : m_name(std::move(name)) {}
    ~CNamedTask() override { Remove(); }

    void Step() override
    {
        g_steps.push_back(m_name);
        if (m_onStep)
            m_onStep();
    }

    std::string m_name;
    std::function<void()> m_onStep;
};

class IdleTaskTest : public testing::Test {
protected:
    void SetUp() override { g_steps.clear(); }
};

TEST_F(IdleTaskTest, EmptyListHasNothingToDo)
{
    EXPECT_FALSE(RunIdleTasks());
    EXPECT_TRUE(g_steps.empty());
}

TEST_F(IdleTaskTest, TwoTasksStepInListOrderThenFromTheHead)
{
    CNamedTask a("A"), b("B");
    AddIdleTask(&b);
    AddIdleTask(&a);  // the head
    RemoveIdleTask(nullptr);
    // Adding makes the added task next; start from the head as with a cursor of none.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(RunIdleTasks());
    EXPECT_EQ(g_steps, (std::vector<std::string>{"A", "B", "A", "B"}));
}

TEST_F(IdleTaskTest, ReAddingMakesATaskNextWithoutAddingItTwice)
{
    CNamedTask a("A"), b("B"), c("C");
    AddIdleTask(&c);
    AddIdleTask(&b);
    AddIdleTask(&a);
    RunIdleTasks();  // A; the cursor is at B
    AddIdleTask(&c);
    RunIdleTasks();  // C
    RunIdleTasks();  // end of list: back to the head
    RunIdleTasks();
    RunIdleTasks();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"A", "C", "A", "B", "C"}));
}

TEST_F(IdleTaskTest, RemovingTheTaskAtTheCursorMovesItToTheNext)
{
    CNamedTask a("A"), b("B"), c("C");
    AddIdleTask(&c);
    AddIdleTask(&b);
    AddIdleTask(&a);
    RunIdleTasks();  // A; the cursor is at B
    RemoveIdleTask(&b);
    RunIdleTasks();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"A", "C"}));
}

TEST_F(IdleTaskTest, RemovingTheLastTaskStartsAgainAtTheHead)
{
    CNamedTask a("A"), b("B");
    AddIdleTask(&b);
    AddIdleTask(&a);
    RunIdleTasks();  // A; the cursor is at B, the last
    RemoveIdleTask(&b);
    RunIdleTasks();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"A", "A"}));
}

TEST_F(IdleTaskTest, SelfRemovalOfTheOnlyTaskReturnsFalse)
{
    CNamedTask a("A");
    a.m_onStep = [&] { a.Remove(); };
    AddIdleTask(&a);
    EXPECT_FALSE(RunIdleTasks());
    EXPECT_FALSE(IsIdleTaskRegistered(&a));
    EXPECT_FALSE(RunIdleTasks());
    EXPECT_EQ(g_steps, (std::vector<std::string>{"A"}));
}

TEST_F(IdleTaskTest, TaskMayRemoveAnotherTaskDuringItsStep)
{
    CNamedTask a("A"), b("B"), c("C");
    AddIdleTask(&c);
    AddIdleTask(&b);
    AddIdleTask(&a);
    a.m_onStep = [&] { RemoveIdleTask(&b); };  // B is next when A steps
    EXPECT_TRUE(RunIdleTasks());
    EXPECT_TRUE(RunIdleTasks());
    EXPECT_TRUE(RunIdleTasks());
    EXPECT_EQ(g_steps, (std::vector<std::string>{"A", "C", "A"}));
}

TEST_F(IdleTaskTest, DestroyingARegisteredTaskUnregistersIt)
{
    class CForgetfulTask : public CIdleTask {
    public:
        void Step() override { g_steps.push_back("forgetful"); }
    };
    CNamedTask a("A");
    AddIdleTask(&a);
    {
        CForgetfulTask forgotten;
        AddIdleTask(&forgotten);  // the head and next; its owner never removes it
    }
    EXPECT_TRUE(RunIdleTasks());
    EXPECT_EQ(g_steps, (std::vector<std::string>{"A"}));
}

} // namespace

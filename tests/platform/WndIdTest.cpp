// Control ids on widgets and the lookups by id.

#include "platform/WndId.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WndId, DescendantLookupPrefersAChildWithTheSameIdInsideTheDirectChild)
{
    QWidget frame;
    auto* client = new QWidget(&frame);          // no id
    auto* splitter = new QWidget(client);        // 59648
    auto* topPane = new QWidget(splitter);       // 59648 inside it
    auto* otherView = new QWidget(client);       // 39129
    auto* dock = new QWidget(&frame);
    auto* hosted = new QWidget(dock);            // 59648 in a bar
    SetDlgCtrlID(splitter, 59648);
    SetDlgCtrlID(topPane, 59648);
    SetDlgCtrlID(otherView, 39129);
    SetDlgCtrlID(hosted, 59648);

    EXPECT_EQ(GetDlgCtrlID(splitter), 59648u);
    EXPECT_EQ(GetDlgCtrlID(client), 0u);
    EXPECT_EQ(GetDlgItem(client, 59648), splitter);
    EXPECT_EQ(GetDlgItem(&frame, 59648), nullptr);
    // The client area comes first among the frame's children; inside it the splitter, and
    // inside that its pane with the same id.
    EXPECT_EQ(GetDescendantWindow(&frame, 59648), topPane);
    EXPECT_EQ(GetDescendantWindow(client, 59648), topPane);
    EXPECT_EQ(GetDescendantWindow(dock, 59648), hosted);
    EXPECT_EQ(GetDescendantWindow(&frame, 39129), otherView);
    EXPECT_EQ(GetDescendantWindow(&frame, 1), nullptr);

    // A direct child with the id wins over deeper ones, and without a same-id child of its own
    // it is the answer.
    SetDlgCtrlID(dock, 59648);
    SetDlgCtrlID(hosted, 0);
    EXPECT_EQ(GetDescendantWindow(&frame, 59648), dock);
    EXPECT_EQ(GetDescendantWindow(nullptr, 59648), nullptr);
}

TEST(WndId, DescendantOrSelf)
{
    QWidget parent;
    auto* child = new QWidget(&parent);
    QWidget stranger;
    EXPECT_TRUE(IsDescendantOrSelf(&parent, &parent));
    EXPECT_TRUE(IsDescendantOrSelf(&parent, child));
    EXPECT_FALSE(IsDescendantOrSelf(child, &parent));
    EXPECT_FALSE(IsDescendantOrSelf(&parent, &stranger));
    EXPECT_FALSE(IsDescendantOrSelf(&parent, nullptr));
}

} // namespace

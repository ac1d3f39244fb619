// The texture monitor's refresh of its rows from the cache's entries: rows inserted and deleted
// in place, one row per entry even for equal names, cells set only when their text changes,
// and a refresh that changes many rows at once keeping the current and the selected row.

#include "app/TextureMonitor.h"
#include "model/TextureLoader.h"
#include "tests/support/ScopedModelGlobals.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <string>
#include <vector>

namespace vireon::test {
namespace {

CTextureEntryInfo Entry(const std::string& name, int refCount = 1)
{
    CTextureEntryInfo entry;
    entry.name = name;
    entry.resolvedPath = "/textures/" + name;
    entry.refCount = refCount;
    return entry;
}

std::vector<CTextureEntryInfo> Entries(const std::vector<std::string>& names)
{
    std::vector<CTextureEntryInfo> entries;
    for (const std::string& name : names)
        entries.push_back(Entry(name));
    return entries;
}

class TextureMonitorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // No loader is installed, so the monitor's own refresh (and its timer) finds no entries.
        m_monitor = CTextureMonitor::Open(nullptr);
        ASSERT_NE(m_monitor, nullptr);
        m_list = m_monitor->GetList();
        ASSERT_EQ(m_list->topLevelItemCount(), 0);
    }

    void TearDown() override { delete m_monitor; }

    std::vector<QTreeWidgetItem*> Items() const
    {
        std::vector<QTreeWidgetItem*> items;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            items.push_back(m_list->topLevelItem(i));
        return items;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (QTreeWidgetItem* item : Items())
            names.push_back(item->text(0).toStdString());
        return names;
    }

    CTextureMonitor* m_monitor = nullptr;
    QTreeWidget* m_list = nullptr;
};

// Each case refreshes from `before`, then from `after`: the rows then hold `after`, and row r
// is the row that was old row kept[r] (-1: a new row). A new entry in the place of an old row
// that goes away takes that row over.
struct CRefreshCase {
    const char* label;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::vector<int> kept;
};

TEST_F(TextureMonitorTest, RowsFollowTheEntriesInPlace)
{
    const CRefreshCase cases[] = {
        {"empty", {}, {}, {}},
        {"all new", {}, {"a", "b"}, {-1, -1}},
        {"added in the middle", {"a", "b", "c"}, {"a", "x", "b", "c"}, {0, -1, 1, 2}},
        {"added first and last", {"a", "b"}, {"x", "a", "b", "y"}, {-1, 0, 1, -1}},
        {"released in the middle", {"a", "b", "c"}, {"a", "c"}, {0, 2}},
        {"released at the end", {"a", "b", "c"}, {"a"}, {0}},
        {"all released", {"a", "b"}, {}, {}},
        {"equal names take a row each", {}, {"a", "a", "b"}, {-1, -1, -1}},
        {"one of two equal names released", {"a", "a", "b"}, {"a", "b"}, {0, 2}},
        {"an equal name added", {"a", "b"}, {"a", "b", "a"}, {0, 1, -1}},
        {"a name moved first keeps its row, the rows it passed are new", {"a", "b", "c"}, {"c", "a", "b"}, {2, -1, -1}},
        {"replaced", {"a", "b", "c"}, {"a", "z", "c"}, {0, 1, 2}},
        {"replaced by two", {"a", "b", "c"}, {"a", "x", "y", "c"}, {0, 1, -1, 2}},
        {"two replaced by one", {"a", "b", "c", "d"}, {"a", "x", "d"}, {0, 1, 3}},
    };
    for (const CRefreshCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_monitor->RefreshRows({});
        m_monitor->RefreshRows(Entries(c.before));
        const std::vector<QTreeWidgetItem*> old = Items();
        m_monitor->RefreshRows(Entries(c.after));
        EXPECT_EQ(Names(), c.after);
        const std::vector<QTreeWidgetItem*> now = Items();
        ASSERT_EQ(now.size(), c.kept.size());
        for (size_t r = 0; r < now.size(); ++r) {
            if (c.kept[r] >= 0)
                EXPECT_EQ(now[r], old[static_cast<size_t>(c.kept[r])]) << "row " << r;
            else
                EXPECT_EQ(std::find(old.begin(), old.end(), now[r]), old.end()) << "row " << r;
            EXPECT_EQ(now[r]->text(1).toStdString(), "/textures/" + c.after[r]);
        }
    }
}

TEST_F(TextureMonitorTest, OnlyChangedCellsAreSet)
{
    std::vector<CTextureEntryInfo> entries = Entries({"brick.bmp", "wood.bmp", "sky.bmp"});
    m_monitor->RefreshRows(entries);
    int changed = 0;
    QObject::connect(m_list->model(), &QAbstractItemModel::dataChanged, m_list,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         changed += (to.row() - from.row() + 1) * (to.column() - from.column() + 1);
                     });
    m_monitor->RefreshRows(entries);
    EXPECT_EQ(changed, 0);

    entries[1].refCount = 3;
    entries[2].state = static_cast<TextureState>(7);
    entries[2].deviceTexture = 0xBEEF;
    m_monitor->RefreshRows(entries);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(m_list->topLevelItem(1)->text(3), QStringLiteral("3"));
    EXPECT_EQ(m_list->topLevelItem(2)->text(4), QStringLiteral("Unknown"));
    EXPECT_EQ(m_list->topLevelItem(2)->text(5), QStringLiteral("beef"));

    // A base path that changes folder but not its last part leaves the owner cell alone.
    changed = 0;
    entries[0].basePath = "C:\\worlds\\house.wrl";
    m_monitor->RefreshRows(entries);
    EXPECT_EQ(changed, 1);
    entries[0].basePath = "/home/ann/house.wrl";
    m_monitor->RefreshRows(entries);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(m_list->topLevelItem(0)->text(2), QStringLiteral("house.wrl"));
    entries[0].basePath = "/home/ann/park.wrl";
    m_monitor->RefreshRows(entries);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(m_list->topLevelItem(0)->text(2), QStringLiteral("park.wrl"));
}

TEST_F(TextureMonitorTest, ManyChangesAtOnceKeepTheRowsAndTheSelection)
{
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("tex" + std::to_string(i) + ".bmp");
    m_monitor->RefreshRows(Entries(names));
    const std::vector<QTreeWidgetItem*> old = Items();
    m_list->setCurrentItem(old[41]);
    ASSERT_TRUE(old[41]->isSelected());

    // A new entry after each one: far more rows inserted than row by row would take.
    std::vector<std::string> doubled;
    for (const std::string& name : names) {
        doubled.push_back(name);
        doubled.push_back("new-" + name);
    }
    m_monitor->RefreshRows(Entries(doubled));
    EXPECT_EQ(Names(), doubled);
    const std::vector<QTreeWidgetItem*> now = Items();
    for (size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ(now[2 * i], old[i]) << i;
    EXPECT_EQ(m_list->currentItem(), old[41]);
    EXPECT_TRUE(old[41]->isSelected());
    EXPECT_EQ(m_list->selectedItems().size(), 1);

    // The new entries go again, and the selected one with them: nothing is selected, and
    // nothing dangles.
    std::vector<std::string> after = names;
    after.erase(after.begin() + 41);
    m_monitor->RefreshRows(Entries(after));
    EXPECT_EQ(Names(), after);
    EXPECT_TRUE(m_list->selectedItems().isEmpty());
    QApplication::processEvents();

    // A row taken over by a new name is no longer selected.
    m_list->setCurrentItem(m_list->topLevelItem(7));
    QTreeWidgetItem* seventh = m_list->topLevelItem(7);
    after[7] = "other.bmp";
    m_monitor->RefreshRows(Entries(after));
    EXPECT_EQ(Names(), after);
    EXPECT_EQ(m_list->topLevelItem(7), seventh);
    EXPECT_TRUE(m_list->selectedItems().isEmpty());
}

// The texts the six cells of a row show for the entry.
std::vector<QString> CellTexts(const CTextureEntryInfo& entry)
{
    return {QString::fromStdString(entry.name),
            QString::fromStdString(entry.resolvedPath),
            CTextureMonitor::OwnerText(entry.basePath),
            QString::number(entry.refCount),
            CTextureMonitor::StatusText(static_cast<int>(entry.state)),
            CTextureMonitor::DataText(entry.deviceTexture)};
}

// Random refreshes from entries as the loader reads them (a serial number and a text revision
// that changes with the texts) and from entries made otherwise: after each one, every row
// shows its entry.
TEST_F(TextureMonitorTest, RandomRefreshesShowEveryEntry)
{
    std::mt19937 random(36);
    uint64_t serial = 1000;
    auto text = [&](const char* stem) { return std::string(stem) + std::to_string(random() % 9) + ".bmp"; };
    auto fresh = [&] {
        CTextureEntryInfo entry;
        entry.name = text("maps/a-rather-long-texture-name-");
        entry.resolvedPath = "/home/ann/worlds/" + entry.name;
        entry.basePath = random() % 2 == 0 ? "" : text("/home/ann/worlds/street");
        entry.refCount = static_cast<int>(random() % 4);
        entry.state = static_cast<TextureState>(random() % 5);
        entry.deviceTexture = random() % 2 == 0 ? 0 : 0x1000u + random() % 4;
        if (random() % 4 != 0)
            entry.serial = ++serial;
        return entry;
    };
    std::vector<CTextureEntryInfo> entries;
    for (int step = 0; step < 300; ++step) {
        const int changes = step % 10 == 9 ? 40 : 1 + static_cast<int>(random() % 3);
        for (int c = 0; c < changes; ++c) {
            const size_t at = entries.empty() ? 0 : random() % entries.size();
            switch (entries.empty() ? 0 : random() % 6) {
            case 0:
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(random() % (entries.size() + 1)), fresh());
                break;
            case 1:
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 2: {
                // Renamed: new texts, so a new revision (or none known).
                CTextureEntryInfo& entry = entries[at];
                entry.name = text("maps/renamed-texture-");
                entry.resolvedPath = random() % 2 == 0 ? "" : "/other/" + entry.name;
                if (entry.serial != 0)
                    ++entry.textRevision;
                break;
            }
            case 3: {
                CTextureEntryInfo& entry = entries[at];
                entry.resolvedPath = text("/resolved/again-");
                if (entry.serial != 0)
                    ++entry.textRevision;
                break;
            }
            case 4: {
                CTextureEntryInfo& entry = entries[at];
                entry.refCount = static_cast<int>(random() % 4);
                entry.state = static_cast<TextureState>(random() % 5);
                entry.deviceTexture = random() % 2 == 0 ? 0 : 0x2000u + random() % 4;
                break;
            }
            default:
                // A duplicate: the same texts, another serial number.
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entries[at]);
                if (entries[at].serial != 0)
                    entries[at].serial = ++serial;
                break;
            }
        }
        if (step % 7 == 3 && m_list->topLevelItemCount() > 0)
            m_list->setCurrentItem(m_list->topLevelItem(static_cast<int>(random() % static_cast<unsigned>(m_list->topLevelItemCount()))));
        m_monitor->RefreshRows(entries);
        ASSERT_EQ(m_list->topLevelItemCount(), static_cast<int>(entries.size())) << "step " << step;
        for (size_t r = 0; r < entries.size(); ++r) {
            const std::vector<QString> expected = CellTexts(entries[r]);
            for (int column = 0; column < 6; ++column)
                ASSERT_EQ(m_list->topLevelItem(static_cast<int>(r))->text(column), expected[static_cast<size_t>(column)])
                    << "step " << step << ", row " << r << ", column " << column;
        }
        EXPECT_LE(m_list->selectedItems().size(), 1);
    }
}

// The timer's refresh reads the program's loader: its rows follow acquisitions, renames and
// releases.
TEST_F(TextureMonitorTest, RefreshShowsTheLoadersEntries)
{
    CTextureLoader loader;
    ASSERT_TRUE(loader.StopThread());
    CScopedTextureCache scope(&loader);
    std::vector<TextureHandle> handles;
    for (const char* name : {"brick.bmp", "wood.bmp", "sky.bmp", "stone.bmp"})
        handles.push_back(loader.Acquire(name, std::string_view("/home/ann/house.wrl")));
    auto expectLoader = [&](const char* when) {
        m_monitor->Refresh();
        const std::vector<CTextureEntryInfo> entries = loader.ReadEntries();
        ASSERT_EQ(m_list->topLevelItemCount(), static_cast<int>(entries.size())) << when;
        for (size_t r = 0; r < entries.size(); ++r) {
            const std::vector<QString> expected = CellTexts(entries[r]);
            for (int column = 0; column < 6; ++column)
                EXPECT_EQ(m_list->topLevelItem(static_cast<int>(r))->text(column), expected[static_cast<size_t>(column)])
                    << when << ", row " << r << ", column " << column;
        }
    };
    expectLoader("acquired");
    EXPECT_EQ(Names(), (std::vector<std::string>{"brick.bmp", "wood.bmp", "sky.bmp", "stone.bmp"}));
    expectLoader("unchanged");
    loader.Rename(handles[1], "oak.bmp");
    loader.AddRef(handles[2]);
    expectLoader("renamed");
    EXPECT_EQ(Names(), (std::vector<std::string>{"brick.bmp", "oak.bmp", "sky.bmp", "stone.bmp"}));
    EXPECT_EQ(m_list->topLevelItem(2)->text(3), QStringLiteral("2"));
    loader.Release(handles[0]);
    loader.Release(handles[2]);
    handles.push_back(loader.Acquire("grass.bmp", std::nullopt));
    expectLoader("released and acquired");
    EXPECT_EQ(Names(), (std::vector<std::string>{"oak.bmp", "sky.bmp", "stone.bmp", "grass.bmp"}));
    for (size_t k = 1; k < handles.size(); ++k)
        loader.Release(handles[k]);
    expectLoader("all released");
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
}

} // namespace
} // namespace vireon::test

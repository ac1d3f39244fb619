// The layout record: writing and reading, its edge cases, hostile values and the built-ins.
#include "app/BuiltInLayouts.h"
#include "app/LayoutRecord.h"
#include "platform/base/BinaryIo.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vireon::test {
namespace {

// Every layout made here sees the same screen unless a test gives another.
class LayoutRecordTest : public testing::Test {
protected:
    // The screen source is a global hook. The lambda reads m_screen at each call, so a test can
    // change the screen between writing and reading.
    void SetUp() override { m_previous = SetLayoutScreenSource([this] { return m_screen; }); }
    // The installed lambda holds this fixture's address, so it must be replaced before the fixture
    // goes.
    void TearDown() override { SetLayoutScreenSource(m_previous); }

    CRect m_screen{0, 0, 1024, 768};
    LayoutScreenSource m_previous;
};

// A view bar whose values expose a lossy field in the round trip: a negative x shows a lost sign,
// and a mode with its top bit set shows a value cut short or sign-extended.
CLayoutBarInfo RichBar()
{
    CLayoutBarInfo info;
    info.m_nBarID = 39003;
    info.m_bVisible = TRUE;
    info.m_bHorz = TRUE;
    info.m_bDocking = TRUE;
    info.m_pointPos = POINT{-3, 17};
    info.m_nMRUWidth = 412;
    info.m_uMRUDockID = AFX_IDW_DOCKBAR_BOTTOM;
    info.m_rectMRUDockPos = CRect(1, 2, 300, 90);
    info.m_dwMRUFloatStyle = 0x2000;
    info.m_ptMRUFloatPos = POINT{640, 480};
    info.m_bViewBar = TRUE;
    info.m_nFloatWidth = 284;
    info.m_nFloatHeight = 221;
    info.m_nVertDockWidth = 284;
    info.m_nHorzDockHeight = 87;
    info.m_nMode = 0xDEADBEEF;
    return info;
}

// A custom toolbar, the kind whose record carries a name and a button list of variable length.
CLayoutBarInfo ToolBar(std::vector<UINT> buttons, std::string name)
{
    CLayoutBarInfo info;
    info.m_nBarID = 39019;
    info.m_bVisible = TRUE;
    info.m_bDocking = TRUE;
    info.m_bFloating = TRUE;
    info.m_bCustomToolBar = TRUE;
    info.m_bLocked = TRUE;
    info.m_arrButtons = std::move(buttons);
    info.m_strName = std::move(name);
    return info;
}

// A dock bar, whose record carries a list of entries instead: 0 ends a row, other values name
// bars.
CLayoutBarInfo Site(UINT id, std::vector<uint32_t> entries)
{
    CLayoutBarInfo info;
    info.m_nBarID = id;
    info.m_bVisible = TRUE;
    info.m_bDockBar = TRUE;
    info.m_arrBarID = std::move(entries);
    return info;
}

// Three views and one bar record of each kind, so a round trip passes through each variable part
// of the format.
CLayoutData SampleLayout()
{
    CLayoutData layout;
    layout.m_nResourceID = 132;
    layout.m_nPlanState = 0xC07CC5EA;
    layout.m_nTxmState = 0xB;
    layout.m_nReserved = 0x12345678;
    layout.m_rectWindow = CRect(41, 13, 955, 711);
    layout.m_bMaximized = TRUE;
    layout.m_nActiveView = 1;
    for (int i = 0; i < 3; ++i) {
        // The views get allowed masks 0x100, 0x200, 0x400 and visible masks 0x10, 0x20, 0x40. A
        // pair stored under the wrong view, or the two masks exchanged, changes the result.
        layout.m_dwAllowedBars[i] = 0x100u << i;
        layout.m_dwVisibleBars[i] = 0x10u << i;
    }
    layout.m_arrBarInfo = {RichBar(), ToolBar({40001, 0, 40002}, "Mortar"),
                           Site(AFX_IDW_DOCKBAR_TOP, {0, 39014, 0x10000 | 39015, 0, 39016, 0})};
    return layout;
}

// The parser returns the record's resource id instead of storing it in the layout, so a caller
// that wants it passes a pointer.
CLayoutData Read(const std::vector<uint8_t>& bytes, uint32_t* pResourceId = nullptr)
{
    CLayoutData layout;
    const uint32_t id = ParseLayoutBlob(layout, bytes);
    if (pResourceId != nullptr)
        *pResourceId = id;
    return layout;
}

TEST_F(LayoutRecordTest, WritingThenReadingGivesBackEveryFieldButTheScreen)
{
    const CLayoutData written = SampleLayout();
    uint32_t resourceId = 0;
    CLayoutData read = Read(BuildLayoutBlob(written, false), &resourceId);
    EXPECT_EQ(resourceId, 132u);
    EXPECT_EQ(read.m_arrBarInfo, written.m_arrBarInfo);
    EXPECT_EQ(read.m_nReserved, 0x12345678u);
    // The writer takes the screen size from the screen source at the time of writing, not from the
    // layout it is given.
    EXPECT_EQ(read.m_nStoredScreenWidth, 1024);
    EXPECT_EQ(read.m_nStoredScreenHeight, 768);
    // Scaling is off because the screen at reading has the size stored in the record.
    EXPECT_FALSE(read.m_bScaling);
    // The resource id is the caller's to take; everything else is the record's.
    read.m_nResourceID = written.m_nResourceID;
    // The stored screen size is the other expected difference; once it is copied over, one
    // comparison covers the remaining fields.
    read.m_nStoredScreenWidth = written.m_nStoredScreenWidth;
    read.m_nStoredScreenHeight = written.m_nStoredScreenHeight;
    EXPECT_EQ(read, written);
}

TEST_F(LayoutRecordTest, RecordEdgeCases)
{
    // A dock bar's entries: row ends, a bar, a placeholder.
    {
        CLayoutData layout;
        layout.m_arrBarInfo = {Site(AFX_IDW_DOCKBAR_LEFT, {0, 39004, 0x10000 | 39005, 0})};
        const std::vector<uint8_t> bytes = BuildLayoutBlob(layout, false);
        // Four entries of two bytes each, low byte first. 39004 is 0x985C and gives 5C 98. The
        // placeholder for 39005, 0x985D, is stored with its top bit cleared as 0x185D and gives 5D
        // 18; reading restores the bit and adds 0x10000. This works only for bar ids from 0x8000
        // up.
        const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
        EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0x5C, 0x98, 0x5D, 0x18, 0, 0}));
        EXPECT_EQ(Read(bytes).m_arrBarInfo.at(0).m_arrBarID, (std::vector<uint32_t>{0, 39004, 0x1985D, 0}));
    }
    // 300 buttons write 255.
    {
        CLayoutData layout;
        // The count is a single byte, so the list is cut at 255. Letting the count wrap would have
        // given 300 - 256 = 44.
        layout.m_arrBarInfo = {ToolBar(std::vector<UINT>(300, 40001), "Many")};
        EXPECT_EQ(Read(BuildLayoutBlob(layout, false)).m_arrBarInfo.at(0).m_arrButtons.size(), 255u);
    }
    // Names: 255 bytes whole; 64 four-byte characters cut on a character boundary.
    struct NameCase {
        std::string written;
        std::string read;
    };
    // 64 characters of four bytes make 256 bytes, one more than fits. Cutting at 255 would split
    // the last character, so 63 of them, 252 bytes, are expected back.
    std::string grin;
    for (int i = 0; i < 64; ++i)
        grin += "\xF0\x9F\x98\x80";
    const NameCase names[] = {
        {std::string(255, 'n'), std::string(255, 'n')},
        {std::string(300, 'n'), std::string(255, 'n')},
        {grin, grin.substr(0, 63 * 4)},
        {"Тулдеми", "Тулдеми"},
    };
    for (const NameCase& name : names) {
        CLayoutData layout;
        layout.m_arrBarInfo = {ToolBar({}, name.written)};
        EXPECT_EQ(Read(BuildLayoutBlob(layout, false)).m_arrBarInfo.at(0).m_strName, name.read);
    }
    // Invalid bytes read back as Windows-1252.
    {
        CLayoutData layout;
        // A lone E9 is not valid UTF-8. In Windows-1252 it is an accented e, which is C3 A9 in
        // UTF-8.
        layout.m_arrBarInfo = {ToolBar({}, "Caf\xE9")};
        EXPECT_EQ(Read(BuildLayoutBlob(layout, false)).m_arrBarInfo.at(0).m_strName, "Caf\xC3\xA9");
    }
    // The locked flag forced on every record.
    {
        CLayoutData layout = SampleLayout();
        // Of the sample's bars only the toolbar is locked to begin with, so the other two show the
        // forcing. The loop binds to a member of the temporary layout, which keeps the whole
        // layout alive until the loop ends.
        for (const CLayoutBarInfo& info : Read(BuildLayoutBlob(layout, true)).m_arrBarInfo)
            EXPECT_TRUE(info.m_bLocked);
    }
}

TEST_F(LayoutRecordTest, MasksPastTheRecordsViewsKeepTheLoadersZeroes)
{
    CLayoutData three = SampleLayout();
    CLayoutData read;
    // The parser fills in only the pairs the record holds, so the caller clears the masks
    // beforehand to get zeroes for views 3 and up.
    read.ClearMasks();
    ParseLayoutBlob(read, BuildLayoutBlob(three, false));
    for (int i = 3; i < kLayoutMaxViews; ++i) {
        EXPECT_EQ(read.m_dwAllowedBars[i], 0u);
        EXPECT_EQ(read.m_dwVisibleBars[i], 0u);
    }
    EXPECT_EQ(read.m_dwAllowedBars[2], 0x400u);
}

TEST_F(LayoutRecordTest, TheWindowRectangleFollowsTheScreen)
{
    CLayoutData written;
    written.m_rectWindow = CRect(41, 13, 955, 711);
    written.m_arrBarInfo = {RichBar()};
    const std::vector<uint8_t> bytes = BuildLayoutBlob(written, false);
    // Changed after the record was written at 1024 by 768, so reading it finds a different screen
    // and turns scaling on.
    m_screen = CRect(0, 0, 800, 600);
    CLayoutData read = Read(bytes);
    EXPECT_TRUE(read.m_bScaling);
    read.ScaleWindowRect();
    // The width 955 - 41 = 914 becomes 914 × 800 / 1024, about 714.06; the height 711 - 13 = 698
    // becomes 698 × 600 / 768, about 545.3.
    EXPECT_EQ(read.m_rectWindow.Width(), 714);
    EXPECT_EQ(read.m_rectWindow.Height(), 545);
    EXPECT_EQ(read.m_rectWindow.left, MulDiv(41, 800, 1024));
    EXPECT_EQ(read.m_rectWindow.top, MulDiv(13, 600, 768));
    // Bar positions stay as stored.
    EXPECT_EQ(read.m_arrBarInfo.at(0).m_pointPos, (POINT{-3, 17}));
    // An empty window rectangle is left alone.
    CLayoutData empty = Read(BuildLayoutBlob(CLayoutData(), false));
    // The record was written and read at 800 by 600, so this size differs and there would be a
    // scale to apply.
    empty.SetScreenSize(1024, 768);
    empty.ScaleWindowRect();
    EXPECT_EQ(empty.m_rectWindow, CRect());
}

TEST_F(LayoutRecordTest, TheBuiltInsLieBackToBackExactly)
{
    for (UINT id : {IDR_LAYOUT_FIRST, IDR_LAYOUT_SECOND, IDR_LAYOUT_THIRD}) {
        SCOPED_TRACE(id);
        const std::span<const uint8_t> record = FindBuiltInLayoutRecord(id);
        ASSERT_FALSE(record.empty());
        CLayoutData layout;
        // Zero is no sign of failure here: the built-in records hold no resource id. IsLoaded
        // tells whether the parse succeeded.
        EXPECT_EQ(ParseLayoutBlob(layout, record), 0u);
        ASSERT_TRUE(layout.IsLoaded());
        int views = 0;
        // The view count is taken from the masks: the first view without an allowed bar ends it.
        while (views < kLayoutMaxViews && layout.m_dwAllowedBars[views] != 0)
            ++views;
        EXPECT_EQ(views, 3);
        // Each record starts where the one before ends; the last ends at the last byte.
        const size_t count = layout.m_arrBarInfo.size();
        // The first record follows 8 header bytes, 2 offset bytes for each bar, a fixed block of
        // 40 and 8 mask bytes for each view. With three views that is 72 + 2 × count.
        size_t at = 8 + 2 * count + 40 + 8 * views;
        for (size_t i = 0; i < count; ++i) {
            // Offsets are 16-bit, low byte first, and count from the start of the blob.
            const size_t offset = record[8 + 2 * i] | (record[9 + 2 * i] << 8);
            EXPECT_EQ(offset, at) << "record " << i;
            CBinaryWriter again;
            // The parsed bar is written again only to learn its length, which gives the place
            // where the next record has to start.
            WriteLayoutBarRecord(layout.m_arrBarInfo[i], again, true);
            at += again.Position();
        }
        EXPECT_EQ(at, record.size());
        for (const CLayoutBarInfo& info : layout.m_arrBarInfo)
            EXPECT_TRUE(info.m_bLocked);
    }
}

TEST_F(LayoutRecordTest, TheBuiltInsHoldTheirTables)
{
    CLayoutData normal;
    ParseLayoutBlob(normal, FindBuiltInLayoutRecord(IDR_LAYOUT_FIRST));
    EXPECT_EQ(normal.m_nPlanState, 0xC07CC5EAu);
    EXPECT_EQ(normal.m_nTxmState, 0xBu);
    EXPECT_EQ(normal.m_rectWindow, CRect(41, 13, 955, 711));
    EXPECT_TRUE(normal.m_bMaximized);
    EXPECT_EQ(normal.m_dwAllowedBars[0], 0x3C9FFu);   // 0-8, 11, 14-17
    EXPECT_EQ(normal.m_dwVisibleBars[0], 0x3C0CBu);   // 0, 1, 3, 6, 7, 14-17
    // Gives the first bar with the id, or null when the layout has none.
    auto find = [](const CLayoutData& layout, UINT id) -> const CLayoutBarInfo* {
        for (const CLayoutBarInfo& info : layout.m_arrBarInfo)
            if (info.m_nBarID == id)
                return &info;
        return nullptr;
    };
    const CLayoutBarInfo* left = find(normal, AFX_IDW_DOCKBAR_LEFT);
    ASSERT_NE(left, nullptr);
    // Three rows: the placeholder for 39002, then 39000 and 39001 side by side, then 39017. Bar
    // 39002 itself floats, as the list of floating windows below shows, and the placeholder keeps
    // its place in the dock.
    EXPECT_EQ(left->m_arrBarID, (std::vector<uint32_t>{0, 0x10000 | 39002, 0, 39000, 39001, 0, 39017, 0}));
    const CLayoutBarInfo* world = find(normal, 39000);
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(world->m_bViewBar);
    EXPECT_EQ(world->m_nFloatWidth, 320);
    EXPECT_EQ(world->m_nVertDockWidth, 259);
    const CLayoutBarInfo* standard = find(normal, 39014);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->m_strName, "Standard");
    EXPECT_EQ(standard->m_arrButtons.size(), 14u);
    // Floating windows: 59423 on, with the bar they hold.
    std::vector<uint32_t> floating;
    // In a floating window's dock bar, entry 0 is a row end and entry 1 is the bar it holds.
    for (const CLayoutBarInfo& info : normal.m_arrBarInfo)
        if (info.m_bDockBar && info.m_bFloating)
            floating.push_back(info.m_arrBarID.at(1));
    EXPECT_EQ(floating, (std::vector<uint32_t>{39002, 39005}));

    CLayoutData simple;
    ParseLayoutBlob(simple, FindBuiltInLayoutRecord(IDR_LAYOUT_SECOND));
    floating.clear();
    for (const CLayoutBarInfo& info : simple.m_arrBarInfo)
        if (info.m_bDockBar && info.m_bFloating)
            floating.push_back(info.m_arrBarID.at(1) - 39000);
    // Ids less 39000, in the order of the records. Bars 3, 4 and 5 are also the placeholders
    // expected in the bottom dock bar below, while 39006 and 39022 are docked there and so are
    // absent from this list.
    EXPECT_EQ(floating, (std::vector<uint32_t>{14, 5, 4, 2, 1, 3, 19, 8, 15, 21, 17, 16, 0}));
    EXPECT_EQ(find(simple, 39022)->m_strName, "PlanW");
    EXPECT_EQ(find(simple, AFX_IDW_DOCKBAR_BOTTOM)->m_arrBarID,
              (std::vector<uint32_t>{0, 0x10000 | 39004, 0x10000 | 39005, 0x10000 | 39003, 39006, 0, 39022, 0}));
}

// Bytes of the Normal record with one change.
std::vector<uint8_t> Normal()
{
    const std::span<const uint8_t> record = FindBuiltInLayoutRecord(IDR_LAYOUT_FIRST);
    // A copy, because the built-in record is only a read-only view and the tests overwrite bytes.
    return {record.begin(), record.end()};
}

// Writes the value low byte first, as the record stores it. Both at and at + 1 must lie inside the
// bytes.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

TEST_F(LayoutRecordTest, HostileRecordsLeaveTheLayoutEmpty)
{
    const std::vector<uint8_t> normal = Normal();
    // The bar count sits in bytes 6 and 7, and the fixed block starts right after the offset
    // table.
    const size_t count = normal[6] | (normal[7] << 8);
    const size_t fixedAt = 8 + 2 * count;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    {
        std::vector<uint8_t> bytes = normal;
        bytes[3] = 'X';
        cases.emplace_back("wrong magic", bytes);
    }
    // Covers lengths from zero to one byte short. Each prefix must fail because the last bar
    // record ends exactly at the blob's last byte, so even the longest one cuts into a record.
    for (size_t n = 0; n < normal.size(); ++n)
        cases.emplace_back("prefix " + std::to_string(n), std::vector<uint8_t>(normal.begin(), normal.begin() + n));
    {
        std::vector<uint8_t> bytes = normal;
        // An offset equal to the size is the smallest one that points at no byte; 0xFFFF below is
        // the largest the field can hold.
        Put16(bytes, 8, static_cast<uint16_t>(bytes.size()));
        cases.emplace_back("offset at the end", bytes);
        Put16(bytes, 8, 0xFFFF);
        cases.emplace_back("offset past the end", bytes);
    }
    {
        std::vector<uint8_t> bytes = normal;
        // 65535 offsets would need 131070 bytes for the table alone.
        Put16(bytes, 6, 0xFFFF);
        cases.emplace_back("more offsets than bytes", bytes);
    }
    // A custom toolbar's name length and button count, and a site's entry count, past the end:
    // the last record written alone.
    for (const auto& [what, info] : {std::pair<std::string, CLayoutBarInfo>{"L", ToolBar({40001}, "Standard")},
                                     {"B", ToolBar({40001, 40002}, "")},
                                     {"C", Site(AFX_IDW_DOCKBAR_TOP, {0, 39014, 0})}}) {
        // With a single bar nothing follows its record, so a length that is too large runs off the
        // blob instead of into a neighbour.
        CLayoutData layout;
        layout.m_arrBarInfo = {info};
        std::vector<uint8_t> bytes = BuildLayoutBlob(layout, false);
        // The count sits 1 + 2 × items from the end for buttons and entries; the name length
        // before the name and the button group.
        const size_t items = what == "C" ? info.m_arrBarID.size() : info.m_arrButtons.size();
        // Examples: three dock entries put the count 7 bytes from the end, two buttons put it 5
        // from the end. For the name case one button gives 3, and the 8 letters of the name plus
        // their length byte move it to 12.
        size_t at = bytes.size() - 1 - 2 * items;
        if (what == "L")
            at -= 1 + info.m_strName.size();
        // At most 11 bytes follow this one in the three cases, so 200 items cannot be there.
        bytes[at] = 200;
        cases.emplace_back(what + " past the end", bytes);
    }
    {
        // Keeps the header, the offset table and the fixed block, then sets the bar count to 0 and
        // drops the table. The fixed block then starts at byte 8 and nothing comes after it.
        std::vector<uint8_t> bytes(normal.begin(), normal.begin() + static_cast<long>(fixedAt + 40));
        Put16(bytes, 6, 0);
        bytes.erase(bytes.begin() + 8, bytes.begin() + static_cast<long>(fixedAt));
        bytes[8 + 38] = 200;  // K with no pairs at all
        cases.emplace_back("K = 200 without pairs", bytes);
    }
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        CLayoutData layout;
        // A mask set beforehand shows that a failed parse clears the masks and does not merely
        // leave them alone.
        layout.m_dwAllowedBars[5] = 7;
        EXPECT_EQ(ParseLayoutBlob(layout, bytes), 0u);
        EXPECT_FALSE(layout.IsLoaded());
        for (int i = 0; i < kLayoutMaxViews; ++i)
            EXPECT_EQ(layout.m_dwAllowedBars[i] | layout.m_dwVisibleBars[i], 0u);
        // The separate soundness check has to reject the same records as the parser.
        EXPECT_FALSE(IsSoundLayoutBlob(bytes));
    }
}

TEST_F(LayoutRecordTest, KAboveEightReadsEight)
{
    CLayoutData layout;
    for (int i = 0; i < kLayoutMaxViews; ++i)
        layout.m_dwAllowedBars[i] = 1u << i;
    layout.m_arrBarInfo = {RichBar()};
    std::vector<uint8_t> bytes = BuildLayoutBlob(layout, false);
    // K is at 8 header bytes + 2 for the one offset + 38 into the fixed block, byte 48. The eight
    // pairs written are still in place, so capping 200 at eight reads the record as it was, up to
    // view 7 with its mask 0x80.
    bytes[8 + 2 + 38] = 200;
    const CLayoutData read = Read(bytes);
    ASSERT_TRUE(read.IsLoaded());
    EXPECT_EQ(read.m_dwAllowedBars[7], 0x80u);
}

// The seed files must equal the built-in records byte for byte, so a change to a built-in layout
// means updating its seed too.
TEST_F(LayoutRecordTest, TheFuzzSeedsAreTheBuiltIns)
{
    const std::pair<UINT, const char*> seeds[] = {
        {IDR_LAYOUT_FIRST, "normal.bin"}, {IDR_LAYOUT_SECOND, "simple.bin"}, {IDR_LAYOUT_THIRD, "professional.bin"}};
    for (const auto& [id, name] : seeds) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(VIREON_FIXTURES) + "/../../fuzz/corpus/layout_record/" + name, std::ios::binary);
        // A file that cannot be opened gives an empty vector, which fails the comparison. The
        // extra parentheses keep the line from being parsed as a function declaration.
        const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::span<const uint8_t> record = FindBuiltInLayoutRecord(id);
        EXPECT_EQ(seed, std::vector<uint8_t>(record.begin(), record.end()));
    }
}

} // namespace
} // namespace vireon::test

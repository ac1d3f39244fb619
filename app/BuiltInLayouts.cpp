/*
 * Turns a text table of window layouts into binary layout records and keeps them for the rest of
 * the run. The first lookup reads the table, parses one block per built-in id into a CLayoutData
 * and packs each block found with BuildLayoutBlob. Plain values go straight into the layout, while
 * lines about bars and sites gather in a CTable, because one bar's record can depend on several
 * lines. BuildBars turns these into bar records only after the block has been read, when the
 * active view and its masks are known.
 */
#include "app/BuiltInLayouts.h"

#include "app/LayoutRecord.h"
#include "platform/base/UserException.h"
#include "res/ResourceFiles.h"
#include "res/resource.h"

#include <QtCore/QFile>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Both arrays and CTable::sites share one index, so a side found by name also picks its id and its
// list. BuildBars writes the site records in this order too.
constexpr UINT kSiteIds[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM};
constexpr const char* kSiteNames[] = {"top", "left", "right", "bottom"};
// The first sides of the bars 0-10 that no site names.
constexpr UINT kDefaultSites[] = {AFX_IDW_DOCKBAR_LEFT,   AFX_IDW_DOCKBAR_LEFT,   AFX_IDW_DOCKBAR_LEFT,
                                  AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM,
                                  AFX_IDW_DOCKBAR_RIGHT,  AFX_IDW_DOCKBAR_RIGHT,  AFX_IDW_DOCKBAR_RIGHT,
                                  AFX_IDW_DOCKBAR_RIGHT,  AFX_IDW_DOCKBAR_RIGHT};

// The whole word must be a number, decimal or hexadecimal after 0x: "0x1F" gives 31 and "12a"
// throws. An empty word throws as well, which is how a line with too few numbers is caught, since
// a failed read leaves its string empty.
long ToNumber(const std::string& word)
{
    long value = 0;
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* first = word.data() + (hex ? 2 : 0);
    const auto [stop, error] = std::from_chars(first, word.data() + word.size(), value, hex ? 16 : 10);
    if (error != std::errc() || stop != word.data() + word.size())
        throw CUserException("layout table: not a number: " + word);
    return value;
}

// "0-8 11 14-17" as a bar mask.
uint32_t ToMask(std::istringstream& words, const std::string& stop)
{
    // With "0-8 11", bits 0 to 8 give 0x1FF and bit 11 adds 0x800, so the mask is 0x9FF. Reading
    // ends at the stop word, which is consumed; an empty stop matches no word and so means the
    // rest of the line.
    uint32_t mask = 0;
    std::string word;
    while (words >> word && word != stop) {
        const size_t dash = word.find('-');
        const long first = ToNumber(word.substr(0, dash));
        const long last = dash == std::string::npos ? first : ToNumber(word.substr(dash + 1));
        // Shifting a 32-bit value by 32 or more is undefined, so numbers past 31 are dropped. A
        // range whose end is below its start adds nothing.
        for (long n = first; n <= last && n < 32; ++n)
            mask |= uint32_t{1} << n;
    }
    return mask;
}

// What the block says about one bar, gathered from several kinds of line in whatever order they
// come. An unset optional means that no such line was read.
struct CTableBar {
    std::optional<UINT> site;     // the site that lists the bar or its place
    std::optional<POINT> floatAt; // where it floats
    std::optional<CRect> dock;
    // Floating width, floating height, width when docked vertically, height when docked
    // horizontally.
    int sizes[4] = {-1, -1, -1, -1};
    bool toolbar = false;
    std::string name;
    std::vector<UINT> buttons;
};

struct CTable {
    std::vector<uint32_t> sites[4];
    std::vector<int> floating;  // in order
    std::map<int, CTableBar> bars;
};

bool IsHorizontalSite(UINT site)
{
    return site == AFX_IDW_DOCKBAR_TOP || site == AFX_IDW_DOCKBAR_BOTTOM;
}

// The list starts and ends with 0 and has a 0 between rows; a number in brackets is stored as a
// placeholder. With F for ID_BAR_FIRST, "0 1 | (2)" gives 0, F+0, F+1, 0, kPlaceholderFlag | F+2,
// 0.
void ReadSite(std::istringstream& words, CTable& table, int side)
{
    std::vector<uint32_t>& list = table.sites[side];
    list.push_back(0);
    std::string word;
    while (words >> word) {
        if (word == "|") {
            list.push_back(0);
            continue;
        }
        const bool placeholder = word.front() == '(';
        const int n = static_cast<int>(ToNumber(placeholder ? word.substr(1, word.size() - 2) : word));
        list.push_back(placeholder ? (kPlaceholderFlag | (ID_BAR_FIRST + n)) : ID_BAR_FIRST + n);
        // A bar listed by several sites keeps the last one read, and a placeholder counts as well.
        table.bars[n].site = kSiteIds[side];
    }
    list.push_back(0);
}

std::string ReadQuoted(std::istringstream& words)
{
    std::string name;
    words >> std::ws;
    if (words.get() != '"')
        throw CUserException("layout table: toolbar name not quoted");
    std::getline(words, name, '"');
    return name;
}

// A bar with no lines in the table still gets a record, made from an empty CTableBar. The layout's
// active view and masks must be filled in first, and n must be below 32 because it serves as a bit
// number.
CLayoutBarInfo DockingBar(const CLayoutData& layout, const CTable& table, int n)
{
    const CTableBar empty;
    const auto found = table.bars.find(n);
    const CTableBar& bar = found != table.bars.end() ? found->second : empty;
    CLayoutBarInfo info;
    info.m_nBarID = ID_BAR_FIRST + n;
    info.m_bVisible = (layout.m_dwAllowedBars[layout.m_nActiveView] & layout.m_dwVisibleBars[layout.m_nActiveView]
                       & (uint32_t{1} << n)) != 0;
    info.m_bDocking = TRUE;
    info.m_bFloating = bar.floatAt.has_value();
    // kDefaultSites has entries for bars 0 to 10 only, so a higher number takes the top site.
    info.m_uMRUDockID = bar.site.value_or(n < 11 ? kDefaultSites[n] : AFX_IDW_DOCKBAR_TOP);
    info.m_bHorz = info.m_bFloating || IsHorizontalSite(info.m_uMRUDockID);
    if (bar.floatAt) {
        info.m_pointPos = *bar.floatAt;
        info.m_ptMRUFloatPos = *bar.floatAt;
    }
    if (n < 8) {
        info.m_bViewBar = TRUE;
        info.m_nFloatWidth = bar.sizes[0];
        info.m_nFloatHeight = bar.sizes[1];
        info.m_nVertDockWidth = bar.sizes[2];
        info.m_nHorzDockHeight = bar.sizes[3];
    }
    // A dock line wins. Otherwise the sizes give the rectangle: with 200 300 180 120, a bar at the
    // top or bottom gets 200 by 120 and one at a side 180 by 300. Bars from 8 up without a dock
    // line keep the record's initial rectangle.
    if (bar.dock)
        info.m_rectMRUDockPos = *bar.dock;
    else if (n < 8 && IsHorizontalSite(info.m_uMRUDockID))
        info.m_rectMRUDockPos = CRect{0, 0, bar.sizes[0], bar.sizes[3]};
    else if (n < 8)
        info.m_rectMRUDockPos = CRect{0, 0, bar.sizes[2], bar.sizes[1]};
    if (bar.toolbar) {
        info.m_bCustomToolBar = TRUE;
        info.m_strName = bar.name;
        info.m_arrButtons = bar.buttons;
    }
    return info;
}

// The records in the order a capture gives them: the toolbars from the last, the bars without
// docking data, the status bar, the four sites, the bars 0-10 from the last, the floating
// windows.
void BuildBars(CLayoutData& layout, const CTable& table)
{
    for (auto it = table.bars.rbegin(); it != table.bars.rend(); ++it)
        if (it->second.toolbar)
            layout.m_arrBarInfo.push_back(DockingBar(layout, table, it->first));
    for (UINT id : {ID_BAR_PAINTER, ID_BAR_TEXTURE_MAPPER, ID_BAR_HEIGHT_RULER}) {
        CLayoutBarInfo info;
        info.m_nBarID = id;
        layout.m_arrBarInfo.push_back(info);
    }
    CLayoutBarInfo status;
    status.m_nBarID = AFX_IDW_STATUS_BAR;
    status.m_bVisible = TRUE;
    layout.m_arrBarInfo.push_back(status);
    for (int side = 0; side < 4; ++side) {
        CLayoutBarInfo site;
        site.m_nBarID = kSiteIds[side];
        site.m_bVisible = TRUE;
        site.m_bDockBar = TRUE;
        site.m_bHorz = IsHorizontalSite(kSiteIds[side]);
        site.m_arrBarID = table.sites[side].empty() ? std::vector<uint32_t>{0} : table.sites[side];
        layout.m_arrBarInfo.push_back(site);
    }
    for (int n : {9, 8, 10, 7, 6, 5, 4, 3, 2, 1, 0})
        layout.m_arrBarInfo.push_back(DockingBar(layout, table, n));
    // Each float line gets a frame window of its own, numbered upwards in the order of the lines.
    UINT frameId = AFX_IDW_DOCKBAR_FLOAT;
    for (int n : table.floating) {
        CLayoutBarInfo frame;
        frame.m_nBarID = frameId++;
        frame.m_bDockBar = TRUE;
        frame.m_bFloating = TRUE;
        frame.m_bHorz = TRUE;
        frame.m_bVisible = DockingBar(layout, table, n).m_bVisible;
        frame.m_pointPos = *table.bars.at(n).floatAt;
        frame.m_arrBarID = {0, ID_BAR_FIRST + static_cast<uint32_t>(n), 0};
        layout.m_arrBarInfo.push_back(frame);
    }
}

} // namespace

// Lines outside the wanted block are skipped without a check of their keyword, but each layout
// line read must have a numeric id. When no block matches, the layout is left as it was; when a
// line throws, it may be partly filled.
BOOL ReadBuiltInLayoutTable(std::string_view text, UINT nID, CLayoutData& layout)
{
    std::istringstream lines{std::string(text)};
    std::string line;
    bool inBlock = false;
    bool found = false;
    CTable table;
    int view = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key.front() == '#')
            continue;
        if (key == "layout") {
            std::string id;
            words >> id;
            inBlock = static_cast<UINT>(ToNumber(id)) == nID;
            found = found || inBlock;
            continue;
        }
        if (!inBlock)
            continue;
        std::vector<std::string> rest;
        if (key == "end") {
            inBlock = false;
        } else if (key == "screen") {
            std::string w, h;
            words >> w >> h;
            layout.m_rectScreen = CRect{0, 0, static_cast<LONG>(ToNumber(w)), static_cast<LONG>(ToNumber(h))};
        } else if (key == "window") {
            std::string l, t, r, b, max;
            words >> l >> t >> r >> b >> max;
            layout.m_rectWindow = CRect{static_cast<LONG>(ToNumber(l)), static_cast<LONG>(ToNumber(t)),
                                       static_cast<LONG>(ToNumber(r)), static_cast<LONG>(ToNumber(b))};
            layout.m_bMaximized = max == "maximized";
        } else if (key == "state") {
            std::string plan, txm;
            words >> plan >> txm;
            layout.m_nPlanState = static_cast<uint32_t>(ToNumber(plan));
            layout.m_nTxmState = static_cast<uint32_t>(ToNumber(txm));
        } else if (key == "active") {
            std::string v;
            words >> v;
            layout.m_nActiveView = static_cast<int>(ToNumber(v));
        } else if (key == "view" && view < kLayoutMaxViews) {
            // The first view line fills view 0, the next one view 1. Past kLayoutMaxViews the
            // condition fails and the line ends in the throw below.
            layout.m_dwAllowedBars[view] = ToMask(words, "/");
            layout.m_dwVisibleBars[view] = ToMask(words, "");
            ++view;
        } else if (key == "site") {
            std::string side;
            words >> side;
            const auto at = std::find(std::begin(kSiteNames), std::end(kSiteNames), side);
            if (at == std::end(kSiteNames))
                throw CUserException("layout table: no such site: " + side);
            ReadSite(words, table, static_cast<int>(at - std::begin(kSiteNames)));
        } else if (key == "float") {
            std::string n, x, y;
            words >> n >> x >> y;
            const int bar = static_cast<int>(ToNumber(n));
            table.bars[bar].floatAt = POINT{static_cast<LONG>(ToNumber(x)), static_cast<LONG>(ToNumber(y))};
            table.floating.push_back(bar);
        } else if (key == "size") {
            std::string n;
            words >> n;
            CTableBar& bar = table.bars[static_cast<int>(ToNumber(n))];
            for (int& size : bar.sizes) {
                std::string word;
                words >> word;
                size = static_cast<int>(ToNumber(word));
            }
        } else if (key == "dock") {
            std::string n, l, t, r, b;
            words >> n >> l >> t >> r >> b;
            table.bars[static_cast<int>(ToNumber(n))].dock =
                CRect{static_cast<LONG>(ToNumber(l)), static_cast<LONG>(ToNumber(t)), static_cast<LONG>(ToNumber(r)),
                     static_cast<LONG>(ToNumber(b))};
        } else if (key == "toolbar") {
            std::string n;
            words >> n;
            CTableBar& bar = table.bars[static_cast<int>(ToNumber(n))];
            bar.toolbar = true;
            bar.name = ReadQuoted(words);
            std::string word;
            while (words >> word)
                bar.buttons.push_back(static_cast<UINT>(ToNumber(word)));
        } else {
            throw CUserException("layout table: unknown line: " + line);
        }
        // Only the wanted block's end line gets here with both conditions true, and the rest of
        // the table is not read.
        if (!inBlock && found)
            break;
    }
    if (!found)
        return FALSE;
    BuildBars(layout, table);
    return TRUE;
}

std::span<const uint8_t> FindBuiltInLayoutRecord(UINT nID)
{
    // The map is built on the first call and not changed afterwards, so the spans handed out stay
    // valid while the program runs. If the parse throws, the static stays unset and the next call
    // tries again; if the file does not open, the empty map is kept.
    static const std::map<UINT, std::vector<uint8_t>> records = [] {
        std::map<UINT, std::vector<uint8_t>> made;
        InitResourceData();
        QFile file(QString::fromLatin1(kLayoutTableResource));
        if (!file.open(QIODevice::ReadOnly))
            return made;
        const QByteArray text = file.readAll();
        for (UINT id : {IDR_LAYOUT_FIRST, IDR_LAYOUT_SECOND, IDR_LAYOUT_THIRD}) {
            CLayoutData layout;
            if (ReadBuiltInLayoutTable(std::string_view(text.constData(), static_cast<size_t>(text.size())), id, layout))
                made[id] = BuildLayoutBlob(layout, true);
        }
        return made;
    }();
    const auto found = records.find(nID);
    return found != records.end() ? std::span<const uint8_t>(found->second) : std::span<const uint8_t>();
}

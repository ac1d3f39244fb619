/*
 * Turns menu and accelerator text from the program's resources into templates, and those into Qt
 * menus. The parsers cut the text into trimmed lines and take words, numbers and quoted texts off
 * the front of each line; a block with a bad entry is left out while the blocks after it are still
 * read. FindMenuResource and LoadAccelTable parse their resource on first use and keep the result
 * for the rest of the run. LoadMenu and LoadMenuBar look a template up and let FillMenu build the
 * actions and submenus.
 */
#include "platform/MenuResource.h"

#include "platform/CmdUI.h"
#include "platform/StringTable.h"
#include "res/ResourceFiles.h"

#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <charconv>
#include <optional>

namespace {

// The carriage return is trimmed too, so text with CR LF line ends parses the same as text with LF
// alone.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The returned views point into text, so its buffer must outlive them. Empty lines are kept as
// empty views, which the parsers skip.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(Trim(text.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Takes a leading word (up to a blank) off s.
std::string_view TakeWord(std::string_view& s)
{
    // What remains in s starts at the next word, so repeated calls read a line word by word. An
    // empty s gives an empty word.
    s = Trim(s);
    const size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view() : Trim(s.substr(end));
    return word;
}

// The whole word must be a decimal number that fits a UINT: "12x", "-1", an empty word and an
// overflowing value all give nullopt.
std::optional<UINT> ParseId(std::string_view word)
{
    UINT value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || ptr != word.data() + word.size() || word.empty())
        return std::nullopt;
    return value;
}

// Takes a quoted text with escapes off s.
std::optional<QString> TakeQuoted(std::string_view& s)
{
    s = Trim(s);
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string out;
    size_t i = 1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"')
            break;
        // A backslash takes the next character with it, so an escaped quote does not end the text.
        // Characters other than t and n stand for themselves.
        if (c == '\\' && i + 1 < s.size()) {
            const char e = s[++i];
            out += e == 't' ? '\t' : e == 'n' ? '\n' : e;
        } else {
            out += c;
        }
    }
    // The loop ran off the end without a closing quote. s has not been moved past the text in that
    // case.
    if (i >= s.size())
        return std::nullopt;
    s = Trim(s.substr(i + 1));
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

// Parses the entries of one menu level up to its "end"; nullopt when malformed.
std::optional<std::vector<CMenuItemTemplate>> ParseMenuLevel(const std::vector<std::string_view>& lines, size_t& i)
{
    std::vector<CMenuItemTemplate> items;
    // On success i is left on the level's "end" line, and the caller's own loop step moves past
    // it. For a popup the nested call leaves i on the inner "end" in the same way, so this loop
    // goes on with the line after it.
    for (; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty() || line.front() == '#')
            continue;
        const std::string_view word = TakeWord(line);
        if (word == "end")
            return items;
        CMenuItemTemplate item;
        if (word == "separator") {
            item.kind = CMenuItemTemplate::Kind::Separator;
        } else if (word == "item") {
            // The id has to be taken before the text, because each call removes what it read from
            // line. Id 0 is refused for an item.
            const std::optional<UINT> id = ParseId(TakeWord(line));
            std::optional<QString> text = TakeQuoted(line);
            if (!id || !text || *id == 0)
                return std::nullopt;
            item.nID = *id;
            item.text = *text;
        } else if (word == "popup") {
            std::optional<QString> text = TakeQuoted(line);
            if (!text)
                return std::nullopt;
            item.kind = CMenuItemTemplate::Kind::Popup;
            item.text = *text;
            ++i;
            std::optional<std::vector<CMenuItemTemplate>> sub = ParseMenuLevel(lines, i);
            if (!sub)
                return std::nullopt;
            item.items = std::move(*sub);
        } else {
            return std::nullopt;
        }
        items.push_back(std::move(item));
    }
    // The lines ran out before an "end", so the level is incomplete and counts as malformed.
    return std::nullopt;
}

// Skips to the line after the block's "end" (nested blocks counted).
void SkipBlock(const std::vector<std::string_view>& lines, size_t& i)
{
    // The block's own header has been read already, so the depth starts at 1. For the words popup,
    // end, end it goes 2, 1, 0 and the loop stops after the second "end".
    int depth = 1;
    for (++i; i < lines.size() && depth > 0; ++i) {
        std::string_view line = lines[i];
        const std::string_view word = TakeWord(line);
        if (word == "popup")
            ++depth;
        else if (word == "end")
            --depth;
    }
    // Steps back onto the closing "end", or onto the last line when there is none, because the
    // caller's loop adds one.
    --i;
}

// A resource that cannot be opened gives an empty array, which parses to no menus or tables rather
// than to an error.
QByteArray ReadResource(const char* name)
{
    InitResourceData();
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

std::map<UINT, std::vector<CMenuItemTemplate>> ParseMenuText(std::string_view text)
{
    std::map<UINT, std::vector<CMenuItemTemplate>> menus;
    const std::vector<std::string_view> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty() || line.front() == '#')
            continue;
        if (TakeWord(line) != "menu")
            continue;
        const std::optional<UINT> id = ParseId(TakeWord(line));
        const size_t start = i;
        ++i;
        std::optional<std::vector<CMenuItemTemplate>> items = ParseMenuLevel(lines, i);
        if (id && items) {
            // A later block with the same id replaces the earlier one.
            menus[*id] = std::move(*items);
        } else {
            // ParseMenuLevel may have stopped deep inside nested popups, where the depth is no
            // longer known. Skipping therefore begins again at the header and counts from there.
            i = start;
            SkipBlock(lines, i);
        }
    }
    return menus;
}

std::map<UINT, std::vector<CAccelEntry>> ParseAcceleratorText(std::string_view text)
{
    std::map<UINT, std::vector<CAccelEntry>> tables;
    const std::vector<std::string_view> lines = SplitLines(text);
    std::optional<UINT> current;
    std::vector<CAccelEntry> entries;
    bool bad = false;
    for (std::string_view line : lines) {
        if (line.empty() || line.front() == '#')
            continue;
        if (!current) {
            if (TakeWord(line) == "accelerators") {
                current = ParseId(TakeWord(line));
                entries.clear();
                bad = !current;
                // A placeholder id marks the block as open, so its lines are consumed up to "end";
                // bad keeps them from being stored under that id.
                if (bad)
                    current = 0;
            }
            continue;
        }
        // The test for "end" works on a copy, as the entry below still needs the whole line.
        std::string_view rest = line;
        if (TakeWord(rest) == "end") {
            // One bad entry drops the whole table. A table is stored only here, so one without an
            // "end" is dropped as well.
            if (!bad)
                tables[*current] = std::move(entries);
            current.reset();
            continue;
        }
        std::optional<QString> keys = TakeQuoted(line);
        const std::optional<UINT> id = ParseId(TakeWord(line));
        QKeySequence sequence = keys ? QKeySequence::fromString(*keys, QKeySequence::PortableText) : QKeySequence();
        bool known = !sequence.isEmpty();
        // fromString can return a sequence that is not empty but holds an unknown key, so each key
        // in it is checked.
        for (int k = 0; k < sequence.count(); ++k)
            known = known && sequence[k].key() != Qt::Key_unknown;
        if (!keys || !id || !known) {
            bad = true;
            continue;
        }
        entries.push_back({sequence, *id});
    }
    return tables;
}

const std::vector<CMenuItemTemplate>* FindMenuResource(UINT nID)
{
    // The map never changes after this first call, so the returned pointers stay valid while the
    // program runs.
    static const std::map<UINT, std::vector<CMenuItemTemplate>> menus = [] {
        const QByteArray data = ReadResource(kMenuResource);
        return ParseMenuText(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    }();
    const auto it = menus.find(nID);
    return it != menus.end() ? &it->second : nullptr;
}

// Popups recurse, so menus nest as deeply as the template does. Each action gets its command id
// through SetCommandId, and an id without a string keeps Qt's default tips.
void FillMenu(QMenu* pMenu, const std::vector<CMenuItemTemplate>& items)
{
    for (const CMenuItemTemplate& item : items) {
        switch (item.kind) {
        case CMenuItemTemplate::Kind::Separator:
            pMenu->addSeparator();
            break;
        case CMenuItemTemplate::Kind::Item: {
            QAction* action = pMenu->addAction(item.text);
            SetCommandId(action, item.nID);
            if (HasString(item.nID)) {
                action->setStatusTip(LoadStatusPrompt(item.nID));
                action->setToolTip(LoadToolTip(item.nID));
            }
            break;
        }
        case CMenuItemTemplate::Kind::Popup: {
            QMenu* sub = pMenu->addMenu(item.text);
            FillMenu(sub, item.items);
            break;
        }
        }
    }
}

// The caller owns the menu, and deleting it deletes the submenus with it.
std::unique_ptr<QMenu> LoadMenu(UINT nID)
{
    const std::vector<CMenuItemTemplate>* items = FindMenuResource(nID);
    if (items == nullptr)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    FillMenu(menu.get(), *items);
    return menu;
}

BOOL LoadMenuBar(QMenuBar* pMenuBar, UINT nID)
{
    const std::vector<CMenuItemTemplate>* items = FindMenuResource(nID);
    if (items == nullptr)
        return FALSE;
    // Cleared only after the lookup succeeded, so an unknown id leaves the present menus in place.
    pMenuBar->clear();
    for (const CMenuItemTemplate& item : *items) {
        // Top-level items and separators are passed over; only popups become menus of the bar.
        if (item.kind != CMenuItemTemplate::Kind::Popup)
            continue;
        QMenu* menu = pMenuBar->addMenu(item.text);
        FillMenu(menu, item.items);
    }
    return TRUE;
}

std::vector<CAccelEntry> LoadAccelTable(UINT nID)
{
    static const std::map<UINT, std::vector<CAccelEntry>> tables = [] {
        const QByteArray data = ReadResource(kAcceleratorResource);
        return ParseAcceleratorText(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    }();
    const auto it = tables.find(nID);
    return it != tables.end() ? it->second : std::vector<CAccelEntry>{};
}

/*
 * Runs the gallery's list through SyncItems and checks the order, selection, origin and items it
 * ends up with. A test puts files with fixed times in a temporary folder, passes their names as
 * one newline-separated string, and reads the entries back as text. The list works through its
 * bar, which holds the sort mode, the time of the last scan, the items and the paths reported as
 * changed, so a test sets these before it syncs. Later tests cut titles to a width and ask a live
 * bar with a category tab for item paths, where the order of the scripted answers matters.
 */
#include "tests/gallery/GalleryFixture.h"

#include "res/resource.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// A list of a bar that has no window, on a folder of the temporary folder.
class GalleryBoxTest : public GalleryTest {
protected:
    // The bar comes first because the list is constructed with its pointer. The folder ends in a
    // slash, so that folder plus name gives the full path of a file.
    void SetUp() override
    {
        GalleryTest::SetUp();
        m_bar = std::make_unique<CTestBar>(kGalleryPictures);
        m_bar->m_strMainFolder = Q(m_temp.Folder()) + "/";
        m_list = std::make_unique<CGalleryBox>(m_bar.get(), QString());
    }
    // The reverse of SetUp: the list was given a plain pointer to the bar, so it goes before the
    // bar, and both go before the base fixture is torn down.
    void TearDown() override
    {
        m_list.reset();
        m_bar.reset();
        GalleryTest::TearDown();
    }

    // Files with times one second apart, in the order given.
    void PutAt(const std::string& name, int seconds)
    {
        m_temp.Put(name, "x");
        // The time is set after the write, because writing the file would set it to the present
        // again.
        fs::last_write_time(m_temp.Path(name), m_base + std::chrono::seconds(seconds));
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < m_list->GetCount(); ++i)
            texts.push_back(m_list->GetText(i).toStdString());
        return texts;
    }
    // The scan time is recorded after the sync, as the end of one scan. A later Sync therefore
    // takes a file as touched only if its time is newer than this one.
    void Sync(const QString& names, int sortBy)
    {
        m_bar->m_nSortBy = sortBy;
        m_list->SyncItems(names, m_bar.get());
        m_bar->m_timeLastScan = std::chrono::system_clock::now();
    }

    // An hour back, so the few seconds that PutAt adds never reach a recorded scan time: a file at
    // 5 is still 59 minutes and 55 seconds old.
    fs::file_time_type m_base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::unique_ptr<CTestBar> m_bar;
    std::unique_ptr<CGalleryBox> m_list;
};

TEST_F(GalleryBoxTest, SortsByNameOrByEitherDate)
{
    PutAt("b.bmp", 2);
    PutAt("A.bmp", 3);
    PutAt("c.bmp", 1);
    PutAt("d.bmp", 2);
    struct Case {
        int sortBy;
        std::vector<std::string> order;
    };
    // Mode 0 sorts by name, 1 by oldest first and 2 by newest first. Mode 2 is not mode 1
    // reversed: b.bmp and d.bmp share second 2 and stay in listing order both ways, where a plain
    // reversal would give A, d, b, c.
    const Case cases[] = {
        {0, {"A.bmp", "b.bmp", "c.bmp", "d.bmp"}},
        {1, {"c.bmp", "b.bmp", "d.bmp", "A.bmp"}},  // equal times keep the order found
        {2, {"A.bmp", "b.bmp", "d.bmp", "c.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortBy);
        // Each case starts from an empty list and a scan time at the clock's epoch, so nothing of
        // the case before it affects the order.
        m_list->ResetContent();
        m_bar->m_timeLastScan = {};
        Sync("b.bmp\nA.bmp\nc.bmp\nd.bmp\n", c.sortBy);
        EXPECT_EQ(Texts(), c.order);
        EXPECT_TRUE(m_list->Synced);
        EXPECT_EQ(m_list->GetCurSel(), 0) << "the first entry is selected when none is";
    }
}

// No files are written here, so the order can rest only on the names passed in.
TEST_F(GalleryBoxTest, NameOrderIgnoresCaseForAnyNamesAndListingOrder)
{
    // ASCII and other letters, characters between the two cases of ASCII letters, prefixes,
    // names equal but for case, and one name listed twice.
    const std::vector<QString> names{
        "b.bmp",  "A.bmp",  "a.bmp",  "_x.bmp", "[x.bmp", "Zeta.bmp", "zeta.bmp", "Pic10.bmp", "Pic9.bmp",
        "Pic1.bmp", "Pic.bmp", QString::fromUtf8("\xc3\xa9t\xc3\xa9.bmp"), QString::fromUtf8("\xc3\x89t\xc3\xa9.bmp"),
        QString::fromUtf8("\xc3\x9f.bmp"), QString::fromUtf8("\xce\xa9.bmp"), "e.bmp", "E.bmp", "b.bmp", "~.bmp"};
    // The expected order: first listings only, then the full case-blind comparison, stable.
    auto expected = [](const std::vector<QString>& listed) {
        // Duplicates are dropped by exact comparison: the second b.bmp goes, while A.bmp and a.bmp
        // both stay.
        std::vector<QString> once;
        for (const QString& name : listed)
            if (std::find(once.begin(), once.end(), name) == once.end())
                once.push_back(name);
        // Stability decides between names equal but for case: they keep their listing order. The
        // characters [ (0x5B) and _ (0x5F) lie between Z and a, so they sort before the letters
        // only when case is folded to lower, as Qt does.
        std::stable_sort(once.begin(), once.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        std::vector<std::string> texts;
        for (const QString& name : once)
            texts.push_back(name.toStdString());
        return texts;
    };
    auto joined = [](const std::vector<QString>& listed) {
        QString text;
        for (const QString& name : listed)
            text += name + QLatin1Char('\n');
        return text;
    };
    std::vector<QString> byteOrder(names.begin(), names.end());
    // Byte order puts capitals first, so Zeta.bmp precedes a.bmp, unlike the order the list must
    // show. Sorting also brings the two b.bmp together, which std::unique needs, as it drops only
    // adjacent repeats.
    std::sort(byteOrder.begin(), byteOrder.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    byteOrder.erase(std::unique(byteOrder.begin(), byteOrder.end()), byteOrder.end());
    // An input that is already in the expected order.
    std::vector<QString> caseBlind = byteOrder;
    std::stable_sort(caseBlind.begin(), caseBlind.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // Reversal swaps the names equal but for case: zeta.bmp now comes before Zeta.bmp, and the
    // list must keep them that way round.
    std::vector<QString> reversed(names.rbegin(), names.rend());
    for (const std::vector<QString>* listed : std::initializer_list<const std::vector<QString>*>{&names, &reversed, &byteOrder, &caseBlind}) {
        SCOPED_TRACE(joined(*listed).toStdString());
        m_list->ResetContent();
        m_bar->m_timeLastScan = {};
        Sync(joined(*listed), 0);
        EXPECT_EQ(Texts(), expected(*listed));
        // Half first, then the rest merged in: names equal but for case that were there before
        // stay before the new ones.
        m_list->ResetContent();
        // Integer division: nine of the 19 names, or nine of the 18 in the two listings without
        // the repeat.
        std::vector<QString> half(listed->begin(), listed->begin() + static_cast<std::ptrdiff_t>(listed->size() / 2));
        Sync(joined(half), 0);
        // The whole listing is passed, not just the second half, because a name left out would
        // count as deleted.
        Sync(joined(*listed), 0);
        // The model of the merge is the first half followed by the full listing. Since expected()
        // keeps first occurrences, the names of the first half stay ahead of their equals.
        half.insert(half.end(), listed->begin(), listed->end());
        EXPECT_EQ(Texts(), expected(half));
    }
}

TEST_F(GalleryBoxTest, NewerAdditionsGoAfterOlderOnesOfTheSameTime)
{
    PutAt("b.bmp", 5);
    PutAt("a.bmp", 5);
    // b.bmp is listed before a.bmp on purpose: with equal times, a fallback to name order would
    // show up as a swap.
    Sync("b.bmp\na.bmp\n", 1);
    // The time of c.bmp lies before the recorded scan, so it is found as new by its name and not
    // by its date.
    PutAt("c.bmp", 5);
    Sync("b.bmp\na.bmp\nc.bmp\n", 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b.bmp", "a.bmp", "c.bmp"}));
}

TEST_F(GalleryBoxTest, TouchedFilesCountAsChangedAndMoveInDateOrder)
{
    PutAt("a.bmp", 1);
    PutAt("b.bmp", 2);
    PutAt("c.bmp", 3);
    Sync("a.bmp\nb.bmp\nc.bmp\n", 1);
    // The first entry has been drawn: it has an item with a preview.
    CGalleryItem item;
    item.strPath = Q(m_temp.Path("a.bmp"));
    item.hPreview = QImage(4, 4, QImage::Format_RGB32);
    auto owned = std::make_shared<CGalleryItem>(item);
    // The bar shares ownership of the item, while the list entry below holds just the raw pointer.
    m_bar->m_items.push_back(owned);
    m_list->SetItem(0, owned.get());
    // Cleared so that the later check sees only what the second sync reports.
    m_bar->m_changed.clear();

    fs::last_write_time(m_temp.Path("a.bmp"), fs::file_time_type::clock::now() - std::chrono::seconds(1));
    // Thirty seconds ago separates the files: a.bmp, one second old, is newer than the scan, while
    // b.bmp and c.bmp, nearly an hour old, are not. Being the newest now, a.bmp moves from first
    // to last.
    m_bar->m_timeLastScan = std::chrono::system_clock::now() - std::chrono::seconds(30);
    m_bar->m_nSortBy = 1;
    m_list->SyncItems("a.bmp\nb.bmp\nc.bmp\n", m_bar.get());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b.bmp", "c.bmp", "a.bmp"}));
    EXPECT_EQ(m_bar->m_changed, (std::vector<QString>{Q(m_temp.Path("a.bmp"))}));
    EXPECT_TRUE(m_bar->m_items.empty()) << "the entry went with its item";
}

TEST_F(GalleryBoxTest, ChangedEntriesOfANameListKeepTheirPlaceAndLoseThePreview)
{
    PutAt("a.bmp", 1);
    Sync("a.bmp\n", 0);
    auto owned = std::make_shared<CGalleryItem>();
    owned->strPath = Q(m_temp.Path("a.bmp"));
    owned->hPreview = QImage(4, 4, QImage::Format_RGB32);
    m_bar->m_items.push_back(owned);
    m_list->SetItem(0, owned.get());
    // With the scan time at the epoch, the hour-old file counts as changed without being touched.
    m_bar->m_timeLastScan = {};
    m_list->SyncItems("a.bmp\n", m_bar.get());
    // In name order a new date cannot move an entry, so the same item stays in place and only its
    // preview is dropped. In date order the item is removed.
    EXPECT_EQ(m_list->GetItem(0), owned.get());
    EXPECT_TRUE(owned->hPreview.isNull());
}

TEST_F(GalleryBoxTest, DeletionsTouchOnlyTheListedOrigin)
{
    m_bar->m_strSourceFolder = Q(m_temp.Folder()) + "/cd/";
    PutAt("cd/src.bmp", 1);
    PutAt("cd/same.bmp", 1);
    PutAt("mine.bmp", 1);
    // The flag tells SyncItems which origin the listed names belong to. The local sync that
    // follows does not list src.bmp or same.bmp, yet both survive, because they came from the
    // source.
    m_list->SourceItems = TRUE;
    Sync("src.bmp\nsame.bmp\n", 0);
    m_list->SourceItems = FALSE;
    Sync("mine.bmp\n", 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"mine.bmp", "same.bmp", "src.bmp"}));
    EXPECT_TRUE(m_list->IsSourceEntry(2));

    // A local file of the same name replaces the source entry; a local deletion leaves the
    // source's entries alone.
    PutAt("same.bmp", 1);
    m_bar->m_changed.clear();
    Sync("same.bmp\n", 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"same.bmp", "src.bmp"}));
    EXPECT_FALSE(m_list->IsSourceEntry(0));
    EXPECT_TRUE(m_list->IsSourceEntry(1));
    EXPECT_EQ(m_bar->m_changed.size(), 2u);  // mine.bmp gone, same.bmp from the source replaced
}

TEST_F(GalleryBoxTest, SelectNewSelectsTheFirstNewEntry)
{
    PutAt("a.bmp", 1);
    PutAt("c.bmp", 2);
    Sync("a.bmp\n", 0);
    EXPECT_EQ(m_list->GetCurSel(), 0);
    // A one-time request: the sync that finds new names selects one of them and clears the flag.
    m_bar->m_bSelectNew = TRUE;
    PutAt("b.bmp", 3);
    // Both c.bmp and b.bmp are new to the list, although c.bmp was on disk before the first sync.
    // The selection follows the listing and takes c.bmp, even though b.bmp sorts above it.
    Sync("a.bmp\nc.bmp\nb.bmp\n", 0);
    EXPECT_EQ(m_list->GetText(m_list->GetCurSel()), QStringLiteral("c.bmp")) << "first in the names' order";
    EXPECT_FALSE(m_bar->m_bSelectNew);
}

TEST_F(GalleryBoxTest, ExactMatchesComeBeforeCaseInsensitiveOnes)
{
    Sync("wall.bmp\nWall.bmp\n", 0);
    EXPECT_EQ(m_list->GetText(m_list->FindStringExact("Wall.bmp")), QStringLiteral("Wall.bmp"));
    EXPECT_EQ(m_list->GetText(m_list->FindStringExact("wall.bmp")), QStringLiteral("wall.bmp"));
    // Neither entry has this exact spelling, so either one is a valid answer and the index is left
    // open.
    EXPECT_GE(m_list->FindStringExact("WALL.BMP"), 0);
    EXPECT_EQ(m_list->FindStringExact("roof.bmp"), -1);
}

TEST(EllipsizeTextTest, FitsTitlesToTheirWidth)
{
    const QFontMetrics metrics(QApplication::font());
    QString fits = QStringLiteral("Hall");
    EllipsizeText(fits, metrics, 1000);
    EXPECT_EQ(fits, QStringLiteral("Hall"));

    QString longer = QStringLiteral("A very long title for a tiny cell");
    // The limit is measured with the same font, so the test holds for whatever font the
    // application has. The exact split is left open: the text must keep its start and its end and
    // fit the width.
    const int width = metrics.horizontalAdvance(QStringLiteral("A very l...ll"));
    EllipsizeText(longer, metrics, width);
    EXPECT_TRUE(longer.contains(QStringLiteral("...")));
    EXPECT_TRUE(longer.startsWith(QStringLiteral("A ")));
    EXPECT_TRUE(longer.endsWith(QStringLiteral("ll")));
    EXPECT_LE(metrics.horizontalAdvance(longer), width);

    QString tiny = QStringLiteral("Hall of mirrors");
    // The dots are the shortest result, even where they are wider than the space given.
    EllipsizeText(tiny, metrics, 0);
    EXPECT_EQ(tiny, QStringLiteral("..."));
}

// A gallery with category tabs, for the listing and naming rules.
class GalleryItemPathTest : public GalleryTest {};

TEST_F(GalleryItemPathTest, NamesCategoriesAndOverwriteQuestions)
{
    m_temp.Put("Objects/Chairs/Chair.vcd", "");
    m_temp.Put("Objects/Chairs/Stool.vcd", "");
    auto bar = LiveBar(kGalleryObjects, Q(m_temp.Path("Objects")), TRUE);
    // One category folder with files gives one tab. Bench.vcd is put in afterwards, so the bar's
    // lists do not know it.
    ASSERT_EQ(bar->m_wndTabs.GetItemCount(), 1);
    // A file saved a moment ago, not listed yet.
    m_temp.Put("Objects/Chairs/Bench.vcd", "");
    const QString chairs = Q(m_temp.Path("Objects/Chairs")) + "/";
    EXPECT_TRUE(bar->IsItemListed(chairs + "Chair.vcd"));
    EXPECT_TRUE(bar->IsItemListed(chairs + "chair.VCD"));
    EXPECT_FALSE(bar->IsItemListed(chairs + "Bench.vcd"));
    EXPECT_FALSE(bar->IsItemListed(QStringLiteral("/elsewhere/Chair.vcd")));

    CScriptedPrompts prompts;
    const QString chairQuestion = QStringLiteral("Object 'Chair' already exists. Do you want to overwrite the existing object?");
    const QString benchQuestion = QStringLiteral("Object 'Bench' already exists. Do you want to overwrite the existing object?");
    // Answers are used in this order, by the three cases that reach an existing file: No, then Yes
    // for Chair, then No for Bench.
    prompts.ExpectMessageBox(chairQuestion, IDNO).ExpectMessageBox(chairQuestion, IDYES).ExpectMessageBox(benchQuestion, IDNO);
    struct Case {
        const char* what;
        QString name;
        QString category;
        int result;
        QString path;
    };
    // The result is -1 for a bad name, -2 for a bad category, -3 when the user answers No, and 0
    // when the path may be used. Category and file names match without regard to case, so "chairs"
    // still leads to the question.
    const Case cases[] = {
        {"empty name", "", "Chairs", -1, ""},
        {"full stop", "My.chair", "Chairs", -1, ""},
        {"slash", "a/b", "Chairs", -1, ""},
        {"empty category", "Chair", "", -2, ""},
        {"bad category", "Chair", "Ta:bles", -2, ""},
        {"listed, No", "Chair", "chairs", -3, ""},
        {"listed, Yes", "Chair", "Chairs", 0, chairs + "Chair.vcd"},
        {"on disk but not listed is asked about", "Bench", "Chairs", -3, ""},
        {"new category made on disk", "Table", "Tables", 0, Q(m_temp.Path("Objects/Tables")) + "/Table.vcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker value: the path may be written only when the result is 0, so each refusal must
        // leave it as it was.
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(bar->MakeItemPath(path, c.name, ".vcd", c.category, IDS_OBJECT_EXISTS), c.result);
        EXPECT_EQ(path, c.result == 0 ? c.path : QStringLiteral("unchanged"));
    }
    // Nothing here put a file in this folder, so MakeItemPath itself created it.
    EXPECT_TRUE(fs::is_directory(m_temp.Path("Objects/Tables")));
    EXPECT_EQ(prompts.Remaining(), 0u);
}

} // namespace
} // namespace vireon::test

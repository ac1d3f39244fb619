// Scene information: the summary text and its keyword lines, the stamps of a new scene and a
// save, the user identity in the profile, the statistics, the Statistics dialog and the Scene
// Info sheet opened by File > Info....
#include "tests/doc/KvaDocFixture.h"

#include "doc/SceneInfoSheet.h"
#include "doc/SceneStatistics.h"
#include "doc/SceneSummary.h"
#include "doc/StatisticsDialog.h"
#include "doc/UserInfo.h"
#include "model/Dib.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/SceneNode.h"
#include "model/PositNode.h"
#include "model/TextureLoader.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/FakeRenderKit.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/gui/ScriptedDialogs.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <chrono>
#include <fstream>
#include <thread>
#include <set>
#include <limits>
#include <random>

namespace vireon::test {
namespace {

struct ParseCase {
    const char* text;
    const char* author;
    const char* version;
    uint32_t editingTime;
    const char* comments;
};

TEST(SceneSummaryTest, ParsesKeywordLines)
{
    const ParseCase cases[] = {
        {"Author: Ann\r\nHello", "Ann", "", 0, "Hello"},
        {"Author: Ann\nHello", "Ann", "", 0, "Hello"},
        {"Author:Ann", "Ann", "", 0, ""},
        {"Hello Author: Ann", "", "", 0, "Hello Author: Ann"},
        {"Version: 2\r\nEditingTime: 120\r\nText", "", "2", 120, "Text"},
        {"EditingTime: 12x\r\n", "", "", 0, ""},
        {"EditingTime: 4294967296\r\n", "", "", 0, ""},
        {"EditingTime: 4294967295", "", "", 4294967295u, ""},
        {"", "", "", 0, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const SceneSummary summary = ParseSummaryText(c.text);
        EXPECT_EQ(summary.author, QString::fromUtf8(c.author));
        EXPECT_EQ(summary.version, QString::fromUtf8(c.version));
        EXPECT_EQ(summary.editingTime, c.editingTime);
        EXPECT_EQ(summary.comments, QString::fromUtf8(c.comments));
    }
}

TEST(SceneSummaryTest, ComposesInOrderAndRoundTrips)
{
    SceneSummary summary;
    summary.author = QStringLiteral("Ann");
    summary.company = QStringLiteral("Acme");
    EXPECT_EQ(ComposeSummaryText(summary), "Author: Ann\r\nCompany: Acme");
    summary.lastSavedBy = QStringLiteral("Bob");
    summary.editingTime = 90;
    summary.version = QStringLiteral("1.0");
    summary.comments = QStringLiteral("Hi");
    const std::string text = ComposeSummaryText(summary);
    EXPECT_EQ(text, "Author: Ann\r\nCompany: Acme\r\nVersion: 1.0\r\nLastSaveBy: Bob\r\nEditingTime: 90\r\nHi");
    EXPECT_EQ(ComposeSummaryText(ParseSummaryText(text)), text);
    EXPECT_EQ(ComposeSummaryText(ParseSummaryText("Author: Ann\r\nHello")), "Author: Ann\r\nHello");
    EXPECT_EQ(ComposeSummaryText(SceneSummary()), "");
}

TEST(SceneSummaryTest, KeywordLineEdgeCasesAndTheirComposedText)
{
    struct Case {
        const char* text;
        const char* author;
        const char* company;
        uint32_t editingTime;
        const char* comments;
        const char* composed;  // null: the text itself comes back
    } const cases[] = {
        // LF-only lines are read; composing writes CR LF.
        {"Author: Ann\nCompany: Acme\nHi", "Ann", "Acme", 0, "Hi", "Author: Ann\r\nCompany: Acme\r\nHi"},
        // The first occurrence counts; the second stays in the comments.
        {"Author: Ann\r\nAuthor: Bob\r\nX", "Ann", "", 0, "Author: Bob\r\nX", nullptr},
        // The first occurrence in the middle of a line hides a later keyword line.
        {"Hi Author: Ann\r\nAuthor: Bob", "", "", 0, "Hi Author: Ann\r\nAuthor: Bob", nullptr},
        // A keyword line after other text is taken.
        {"Hello\r\nCompany: Acme", "", "Acme", 0, "Hello\r\n", "Company: Acme\r\nHello"},
        // An empty value: the line goes, the field stays empty.
        {"Author:\r\nHello", "", "", 0, "Hello", "Hello"},
        // A blank before the keyword: not a keyword line.
        {" Author: Ann\r\nHello", "", "", 0, " Author: Ann\r\nHello", nullptr},
        // The comments' final CR LF is not written.
        {"Author: Ann\r\nHi\r\n", "Ann", "", 0, "Hi\r\n", "Author: Ann\r\nHi"},
        // Garbage and overflow in the editing time read 0, and the line goes.
        {"EditingTime: 12 minutes\r\nX", "", "", 0, "X", "X"},
        {"EditingTime: 99999999999999999999\r\nX", "", "", 0, "X", "X"},
        {"EditingTime: -1\r\nX", "", "", 0, "X", "X"},
        // In the format: every line comes back as it was.
        {"Author: Ann\r\nCompany: Acme\r\nVersion: 3\r\nLastSaveBy: Bob\r\nEditingTime: 61\r\nNotes", "Ann", "Acme",
         61, "Notes", nullptr},
        {"Company: Acme", "", "Acme", 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SceneSummary summary = ParseSummaryText(c.text);
        EXPECT_EQ(summary.author, QString::fromUtf8(c.author));
        EXPECT_EQ(summary.company, QString::fromUtf8(c.company));
        EXPECT_EQ(summary.editingTime, c.editingTime);
        EXPECT_EQ(summary.comments, QString::fromUtf8(c.comments));
        const std::string composed = ComposeSummaryText(summary);
        EXPECT_EQ(composed, c.composed ? c.composed : c.text);
        // What is composed is in the format: it comes back unchanged.
        EXPECT_EQ(ComposeSummaryText(ParseSummaryText(composed)), composed);
    }
}

TEST(SceneSummaryTest, EditingTimeStopsAtTheMaximum)
{
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(AddEditingTime(10, 5), 15u);
    EXPECT_EQ(AddEditingTime(10, -5), 10u);
    EXPECT_EQ(AddEditingTime(kMax - 1, 5), kMax);
    EXPECT_EQ(AddEditingTime(1, std::numeric_limits<int64_t>::max()), kMax);
}

class SceneInfoTest : public KvaDocTest {
protected:
    void SetUp() override
    {
        KvaDocTest::SetUp();
        g_strUserName = QStringLiteral("Ann");
        g_strUserCompany = QStringLiteral("Acme");
    }
    void TearDown() override
    {
        g_strUserName.clear();
        g_strUserCompany.clear();
        KvaDocTest::TearDown();
    }
};

TEST_F(SceneInfoTest, NewSceneAndSavesStampTheSummary)
{
    CTestDoc& doc = NewDoc(0);
    CRootNode* root = doc.GetSceneRoot();
    ASSERT_TRUE(root->GetSummaryText());
    EXPECT_EQ(*root->GetSummaryText(), "Author: Ann\r\nCompany: Acme");
    EXPECT_FALSE(doc.IsModified());
    // Two saves, 90 s and 30 s after the first change since the save before.
    SetDocumentHookRecorders({});
    StampSummaryOnSave(root, 90);
    g_strUserName = QStringLiteral("Bob");
    StampSummaryOnSave(root, 30);
    const SceneSummary summary = ParseSummary(root);
    EXPECT_EQ(summary.editingTime, 120u);
    EXPECT_EQ(summary.lastSavedBy, QStringLiteral("Bob"));
    EXPECT_EQ(summary.author, QStringLiteral("Ann"));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(SceneInfoTest, UserIdentityIsKeptPerLogonName)
{
    QString logon;
    GetLogonUserName(logon);
    EXPECT_FALSE(logon.isEmpty());
    m_app->WriteProfileString("User Info", logon.toUtf8().constData(), QStringLiteral("A/B/C"));
    LoadUserInfo();
    EXPECT_EQ(g_strUserName, QStringLiteral("A/B"));
    EXPECT_EQ(g_strUserCompany, QStringLiteral("C"));
    g_strUserName = QStringLiteral("Zoe");
    g_strUserCompany = QStringLiteral("Works");
    SaveUserInfo();
    EXPECT_EQ(m_app->GetProfileString("User Info", logon.toUtf8().constData()), QStringLiteral("Zoe/Works"));
    // A value without "/" is the name; the company stays.
    m_app->WriteProfileString("User Info", logon.toUtf8().constData(), QStringLiteral("Solo"));
    LoadUserInfo();
    EXPECT_EQ(g_strUserName, QStringLiteral("Solo"));
    EXPECT_EQ(g_strUserCompany, QStringLiteral("Works"));
}

TEST_F(SceneInfoTest, AnEmptyUserInfoTakesTheSetupNameAndASavedOneComesBack)
{
    QString logon;
    GetLogonUserName(logon);
    QString setupName, setupCompany;
    const BOOL fromSetup = GetSetupUserInfo(setupName, setupCompany);
    // The setup defaults are the passwd entry's full name with no company.
    EXPECT_TRUE(setupCompany.isEmpty());
    EXPECT_EQ(fromSetup != FALSE, !setupName.isEmpty());
    m_app->WriteProfileString("User Info", logon.toUtf8().constData(), QString());
    g_strUserName = QStringLiteral("before");
    g_strUserCompany = QStringLiteral("kept");
    LoadUserInfo();
    if (fromSetup) {
        EXPECT_EQ(g_strUserName, setupName);
        EXPECT_EQ(g_strUserCompany, setupCompany);
    }
    // What is saved comes back.
    g_strUserName = QStringLiteral("Ann Lee");
    g_strUserCompany = QStringLiteral("Acme/West");
    SaveUserInfo();
    g_strUserName.clear();
    g_strUserCompany.clear();
    LoadUserInfo();
    EXPECT_EQ(g_strUserName, QStringLiteral("Ann Lee/Acme"));
    EXPECT_EQ(g_strUserCompany, QStringLiteral("West"));
    g_strUserName = QStringLiteral("Ann");
    g_strUserCompany = QStringLiteral("Acme");
    SaveUserInfo();
    g_strUserName.clear();
    LoadUserInfo();
    EXPECT_EQ(g_strUserName, QStringLiteral("Ann"));
    EXPECT_EQ(g_strUserCompany, QStringLiteral("Acme"));
}

// A root with an object (a sound, a link, a child object with a box), a picture, a movie with a
// face set under it, a camera and a MIDI file.
std::unique_ptr<CRootNode> StatisticsScene(CPositNode*& object)
{
    auto root = MakeRoot();
    object = Link(root.get(), MakeNamedPosit("Table"));
    object->SetSound("ding.wav");
    object->SetUrl("http://example.org", "x");
    CPositNode* leg = Link(object, MakeNamedPosit("Leg"));
    Link(leg, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    Link(root.get(), MakePicture());
    CPictureNode* movie = Link(root.get(), MakePicture());
    movie->AppendFrameHandle(nullptr);
    movie->AppendFrameHandle(nullptr);
    Link(movie, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    Link(root.get(), MakeCamera("Door"));
    std::optional<std::string> midi = "C:\\music\\tune.mid";
    root->ExchangeMidiFile(midi);
    return root;
}

TEST_F(SceneInfoTest, CountsTheSubtree)
{
    CPositNode* object = nullptr;
    auto root = StatisticsScene(object);
    const SceneStatistics scene = CountSceneStatistics(root.get());
    EXPECT_EQ(scene.subobjects, 2u);
    EXPECT_EQ(scene.faces, 6u);
    EXPECT_EQ(scene.vertices, 24u);
    EXPECT_EQ(scene.pictures, 1u);
    EXPECT_EQ(scene.movies, 1u);
    // The free camera is a camera of the scene too.
    EXPECT_EQ(scene.cameras, 2u);
    EXPECT_EQ(scene.sounds, 1u);
    EXPECT_EQ(scene.links, 1u);
    // An object does not count itself.
    EXPECT_EQ(CountSceneStatistics(object).subobjects, 1u);
    EXPECT_EQ(CountSceneStatistics(object).faces, 6u);
}

// Faces, holes, vertices and distinct textures over many face sets (empty ones among them),
// against a count made face by face; call nodes count nothing and are not descended into.
TEST_F(SceneInfoTest, CountsFacesHolesVerticesAndTexturesOfEveryFaceSet)
{
    struct Case {
        const char* what;
        int facesets;
        int textures;  // distinct handles the faces take in turn; 0: none
        int holesEvery;  // every n-th face has two holes; 0: none
    };
    const Case cases[] = {
        {"one face set", 1, 3, 0},
        {"fewer sets than the walk takes at once", 5, 0, 2},
        {"more sets than that, some empty", 23, 7, 3},
        {"many textures, each taken twice", 40, 400, 5},
    };
    static char tags[1000];
    const CVector3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const CVector3 triangle[3] = {{0.1, 0.1, 0}, {0.2, 0.1, 0}, {0.1, 0.2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = MakeRoot();
        CPositNode* room = Link(root.get(), MakeNamedPosit("Room"));
        Link(room, std::make_unique<CCallNode>());
        uint32_t faces = 0, holes = 0, vertices = 0;
        std::set<TextureHandle> textures;
        std::vector<CFace*> made;
        for (int s = 0; s < c.facesets; ++s) {
            auto set = std::make_unique<CFacesetNode>();
            // Set s holds (s * 7) % 11 faces: empty sets and sets of several lengths.
            for (int f = 0; f < (s * 7) % 11; ++f) {
                auto* face = new CFace;
                face->m_outer.SetVertices(4, square, false);
                ++faces;
                vertices += 4;
                if (c.holesEvery > 0 && f % c.holesEvery == 0)
                    for (int h = 0; h < 2; ++h) {
                        auto* hole = new CHole;
                        hole->m_contour.SetVertices(3, triangle, false);
                        face->m_holes.AddTail(hole);
                        ++holes;
                        vertices += 3;
                    }
                if (c.textures > 0) {
                    TextureHandle texture =
                        reinterpret_cast<TextureHandle>(&tags[static_cast<size_t>(faces / 2) % static_cast<size_t>(c.textures)]);
                    textures.insert(texture);
                    face->m_appearance.ExchangeTexture(texture);
                }
                set->GetFaces().AddTail(face);
                made.push_back(face);
            }
            // Every other set stands in a group, every third under a nested object.
            if (s % 3 == 0)
                Link(Link(room, MakeNamedPosit("Part")), std::move(set));
            else if (s % 2 == 0)
                Link(Link(room, std::make_unique<CGroupNode>()), std::move(set));
            else
                Link(room, std::move(set));
        }
        const SceneStatistics counted = CountSceneStatistics(root.get());
        EXPECT_EQ(counted.faces, faces);
        EXPECT_EQ(counted.holes, holes);
        EXPECT_EQ(counted.vertices, vertices);
        EXPECT_EQ(counted.textures, textures);
        EXPECT_EQ(counted.subobjects, 1u + static_cast<uint32_t>((c.facesets + 2) / 3));
        // The handles are tags, not textures of the cache: the faces let go of them unreleased.
        for (CFace* face : made) {
            TextureHandle none = nullptr;
            face->m_appearance.ExchangeTexture(none);
        }
    }
}

// A scene large enough to be counted on several threads, with the counts it must give: nested
// objects and groups holding face sets of many lengths (empty ones, and one far longer than
// the rest), faces with holes and with textures from a pool or none, pictures, movies, cameras,
// sounds and links; the counts are made as the scene is built.
struct CLargeStatisticsScene {
    explicit CLargeStatisticsScene(int rooms)
    {
        static char tags[500];
        std::mt19937 random(12345);
        const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const CVector3 outline[5] = {{0, 0, 0}, {1, 0, 0}, {1.5, 0.5, 0}, {1, 1, 0}, {0, 1, 0}};
        const CVector3 triangle[3] = {{0.1, 0.1, 0}, {0.2, 0.1, 0}, {0.1, 0.2, 0}};
        root = MakeRoot();
        // The new root's free camera.
        for (const CSceneNode* child : root->GetChildren())
            if (child->GetType() == kNodeCamera)
                ++expected.cameras;
        const auto addFaceset = [&](CGroupNode* parent, int faces, SceneStatistics* inner) {
            auto set = std::make_unique<CFacesetNode>();
            for (int f = 0; f < faces; ++f) {
                auto* face = new CFace;
                const int corners = 3 + below(3);
                face->m_outer.SetVertices(corners, outline, false);
                uint32_t holes = 0, vertices = static_cast<uint32_t>(corners);
                for (int h = below(8) == 0 ? 1 + below(2) : 0; h > 0; --h) {
                    auto* hole = new CHole;
                    hole->m_contour.SetVertices(3, triangle, false);
                    face->m_holes.AddTail(hole);
                    ++holes;
                    vertices += 3;
                }
                TextureHandle texture = nullptr;
                if (below(5) != 0)
                    texture = reinterpret_cast<TextureHandle>(&tags[below(static_cast<int>(sizeof tags))]);
                for (SceneStatistics* counts : {&expected, inner}) {
                    if (counts == nullptr)
                        continue;
                    ++counts->faces;
                    counts->holes += holes;
                    counts->vertices += vertices;
                    if (texture != nullptr)
                        counts->textures.insert(texture);
                }
                face->m_appearance.ExchangeTexture(texture);
                set->GetFaces().AddTail(face);
                made.push_back(face);
            }
            Link(parent, std::move(set));
        };
        for (int r = 0; r < rooms; ++r) {
            CPositNode* room = Link(root.get(), MakeNamedPosit("Room"));
            ++expected.subobjects;
            // The middle room is counted on its own too; its siblings hold faces of their own.
            SceneStatistics* inner = r == rooms / 2 ? &middle : nullptr;
            if (inner != nullptr)
                middleRoom = room;
            if (below(3) == 0) {
                room->SetSound("ding.wav");
                ++expected.sounds;
                if (inner != nullptr)
                    ++inner->sounds;
            }
            for (int o = below(4); o >= 0; --o) {
                CGroupNode* parent = room;
                for (int depth = below(4); depth > 0; --depth) {
                    if (below(2) == 0) {
                        parent = Link(parent, std::make_unique<CGroupNode>());
                    } else {
                        CPositNode* object = Link(parent, MakeNamedPosit("Part"));
                        parent = object;
                        for (SceneStatistics* counts : {&expected, inner})
                            if (counts != nullptr)
                                ++counts->subobjects;
                        if (below(4) == 0) {
                            object->SetUrl("http://example.org", "x");
                            for (SceneStatistics* counts : {&expected, inner})
                                if (counts != nullptr)
                                    ++counts->links;
                        }
                    }
                }
                // Mostly a few dozen faces; now and then none, or a long set.
                const int kind = below(40);
                addFaceset(parent, kind == 0 ? 0 : kind == 1 ? 1000 + below(1000) : below(60), inner);
            }
            if (below(10) == 0) {
                CPictureNode* picture = Link(room, MakePicture());
                const bool movie = below(2) == 0;
                if (movie) {
                    picture->AppendFrameHandle(nullptr);
                    picture->AppendFrameHandle(nullptr);
                }
                for (SceneStatistics* counts : {&expected, inner})
                    if (counts != nullptr)
                        ++(movie ? counts->movies : counts->pictures);
            }
            if (below(10) == 0) {
                Link(room, MakeCamera("Door"));
                for (SceneStatistics* counts : {&expected, inner})
                    if (counts != nullptr)
                        ++counts->cameras;
            }
        }
        // One face set far longer than the others, at the end of the root's children.
        addFaceset(root.get(), 30000, nullptr);
    }
    ~CLargeStatisticsScene()
    {
        // The handles are tags, not textures of the cache: the faces let go of them unreleased.
        for (CFace* face : made) {
            TextureHandle none = nullptr;
            face->m_appearance.ExchangeTexture(none);
        }
    }

    std::unique_ptr<CRootNode> root;
    CPositNode* middleRoom = nullptr;
    SceneStatistics expected;  // of the root
    SceneStatistics middle;    // of the middle room
    std::vector<CFace*> made;
};

void ExpectSameStatistics(const SceneStatistics& counted, const SceneStatistics& expected)
{
    EXPECT_EQ(counted.subobjects, expected.subobjects);
    EXPECT_EQ(counted.faces, expected.faces);
    EXPECT_EQ(counted.holes, expected.holes);
    EXPECT_EQ(counted.vertices, expected.vertices);
    EXPECT_EQ(counted.pictures, expected.pictures);
    EXPECT_EQ(counted.movies, expected.movies);
    EXPECT_EQ(counted.cameras, expected.cameras);
    EXPECT_EQ(counted.sounds, expected.sounds);
    EXPECT_EQ(counted.links, expected.links);
    EXPECT_EQ(counted.textures, expected.textures);
}

// A large scene counted on several threads gives exactly what the calling thread alone
// counts, and what was built, for any number of threads; so does an object among siblings.
TEST_F(SceneInfoTest, ALargeSceneCountedOnSeveralThreadsGivesTheSameCounts)
{
    const CLargeStatisticsScene scene(600);
    // Large enough that the count of its own accord takes several threads.
    ASSERT_GT(scene.expected.faces, 100000u);
    const SceneStatistics alone = CountSceneStatistics(scene.root.get(), 1);
    ExpectSameStatistics(alone, scene.expected);
    {
        SCOPED_TRACE("the threads the count chooses");
        ExpectSameStatistics(CountSceneStatistics(scene.root.get()), scene.expected);
    }
    for (unsigned threads : {2u, 3u, 8u, 32u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ExpectSameStatistics(CountSceneStatistics(scene.root.get(), threads), scene.expected);
        ExpectSameStatistics(CountSceneStatistics(scene.middleRoom, threads), scene.middle);
    }
    ExpectSameStatistics(CountSceneStatistics(scene.middleRoom), scene.middle);
    ExpectSameStatistics(CountSceneStatistics(scene.middleRoom, 1), scene.middle);
    ASSERT_GT(scene.middle.faces, 0u);
    {
        SCOPED_TRACE("two counts at once share the helping threads");
        SceneStatistics other;
        std::thread second([&] { other = CountSceneStatistics(scene.root.get(), 4); });
        const SceneStatistics first = CountSceneStatistics(scene.root.get(), 4);
        second.join();
        ExpectSameStatistics(first, scene.expected);
        ExpectSameStatistics(other, scene.expected);
    }
}

TEST_F(SceneInfoTest, StatisticsDialogShowsTheRows)
{
    CTestDoc& doc = NewDoc(0);
    CPositNode* object = nullptr;
    auto root = StatisticsScene(object);
    CStatisticsDialog dialog(object, &doc);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Object Statistics"));
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_STATISTICS, [](CDialog& shown) {
        auto* list = qobject_cast<QTreeWidget*>(shown.GetDlgItem(IDC_STATISTICS_LIST));
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return IDOK;
        EXPECT_EQ(list->topLevelItemCount(), 14);
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Category"));
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Table"));
        EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Parent name"));
        EXPECT_EQ(list->topLevelItem(2)->text(1), QStringLiteral("1"));
        EXPECT_EQ(list->topLevelItem(13)->text(1), QStringLiteral("-"));
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    CStatisticsDialog sceneDialog(root.get(), &doc);
    EXPECT_EQ(sceneDialog.windowTitle(), QStringLiteral("Scene Statistics"));
    dialogs.Expect(IDD_STATISTICS, [](CDialog& shown) {
        auto* list = qobject_cast<QTreeWidget*>(shown.GetDlgItem(IDC_STATISTICS_LIST));
        EXPECT_EQ(list->topLevelItem(13)->text(1), QStringLiteral("tune.mid"));
        EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("-"));
        return IDOK;
    });
    sceneDialog.DoModal();
}

// The rows of one statistics list, values only, in order.
QStringList StatisticsValues(CSceneNode* node, CKvaDoc* document)
{
    QTreeWidget list;
    FillStatistics(&list, node, document);
    QStringList values;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        values << list.topLevelItem(i)->text(1);
    return values;
}

// Gives the faces of the set one texture each, in turn from the handles (each face takes a
// reference of its own).
void TextureFaces(CFacesetNode* set, CTextureLoader& loader, const std::vector<TextureHandle>& handles)
{
    size_t next = 0;
    for (CFace* face = set->GetFaces().GetHead(); face != nullptr; face = CSceneList<CFace>::GetNext(face)) {
        TextureHandle texture = loader.AddRef(handles[next++ % handles.size()]);
        face->m_appearance.ExchangeTexture(texture);
    }
}

// Total and loaded textures with the real loader installed: one texture loaded, one that
// failed, one never asked for; the scene's own face set adds a second loaded one that the
// object does not count. The full table of the scene and of the object.
TEST_F(SceneInfoTest, StatisticsCountTheTexturesAndThoseTheLoaderHasLoaded)
{
    for (const char* name : {"brick.bmp", "stone.bmp", "wood.bmp"}) {
        CDib dib;
        ASSERT_TRUE(dib.Create(24, 4, 4));
        ASSERT_TRUE(dib.SaveBmp(PathOf(name)));
    }
    CTestDoc& doc = NewDoc(0);
    doc.SetTitle(QStringLiteral("Yard"));
    // The kit outlives the loader, which releases its device textures into it.
    CFakeRenderKit kit;
    CTextureLoader loader;
    CScopedTextureCache installed(&loader);
    TextureHandle brick = loader.Acquire(PathOf("brick.bmp"), std::nullopt);
    TextureHandle stone = loader.Acquire(PathOf("stone.bmp"), std::nullopt);
    TextureHandle missing = loader.Acquire(PathOf("missing.bmp"), std::nullopt);
    TextureHandle wood = loader.Acquire(PathOf("wood.bmp"), std::nullopt);
    for (TextureHandle requested : {brick, stone, missing})
        ASSERT_NE(loader.GetDeviceTexture(requested, kit), nullptr);
    std::thread([&kit] { kit.RequestAll(24); }).join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((loader.GetState(brick) != TextureState::kLoaded || loader.GetState(stone) != TextureState::kLoaded ||
            loader.GetState(missing) != TextureState::kFailed) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(loader.GetState(brick), TextureState::kLoaded);
    ASSERT_EQ(loader.GetState(stone), TextureState::kLoaded);
    ASSERT_EQ(loader.GetState(missing), TextureState::kFailed);
    ASSERT_EQ(loader.GetState(wood), TextureState::kIdle);
    {
        CPositNode* object = nullptr;
        auto root = StatisticsScene(object);
        CPositNode* leg = static_cast<CPositNode*>(object->GetChildren().GetHead());
        TextureFaces(static_cast<CFacesetNode*>(leg->GetChildren().GetHead()), loader, {brick, missing, wood});
        TextureFaces(Link(root.get(), MakeBoxFaceset({2, 0, 0}, {3, 1, 1})), loader, {stone, brick});
        EXPECT_EQ(StatisticsValues(root.get(), &doc),
                  QStringList({"Yard", "-", "2", "12", "0", "48", "1", "1", "2", "4", "2", "1", "1", "tune.mid"}));
        EXPECT_EQ(StatisticsValues(object, &doc),
                  QStringList({"Table", "Yard", "1", "6", "0", "24", "0", "0", "0", "3", "1", "1", "1", "-"}));
        EXPECT_EQ(StatisticsValues(leg, &doc),
                  QStringList({"Leg", "Table", "0", "6", "0", "24", "0", "0", "0", "3", "1", "0", "0", "-"}));
        // Any other cache has no loaded state to ask: no texture counts as loaded.
        CCountingTextureCache counting;
        CScopedTextureCache other(&counting);
        EXPECT_EQ(StatisticsValues(root.get(), &doc)[10], QStringLiteral("0"));
    }
    for (TextureHandle handle : {brick, stone, missing, wood})
        loader.Release(handle);
}

TEST_F(SceneInfoTest, GeneralPageFormatsTheSize)
{
    EXPECT_EQ(CSceneGeneralPage::FormatFileSize(2560), QStringLiteral("2,5KB (2560 bytes)"));
    EXPECT_EQ(CSceneGeneralPage::FormatFileSize(0), QStringLiteral("0,0KB (0 bytes)"));
    EXPECT_EQ(CSceneGeneralPage::FormatFileSize(1023), QStringLiteral("0,9KB (1023 bytes)"));
    EXPECT_EQ(CSceneGeneralPage::FormatFileSize(10 * 1024 * 1024), QStringLiteral("10240,0KB (10485760 bytes)"));
}

TEST_F(SceneInfoTest, FileInfoEditsTheSummaryAndMarksTheSceneModified)
{
    CTestDoc& doc = NewDoc(0);
    Frame();
    std::ofstream(Path("info.wrl"), std::ios::binary) << std::string(2560, 'x');
    doc.SetPathName(QPathOf("info.wrl"));
    ComposeSummary([] {
        SceneSummary s;
        s.author = QStringLiteral("Ann");
        s.editingTime = 150;
        s.lastSavedBy = QStringLiteral("Bob");
        return s;
    }(), doc.GetSceneRoot());
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SCENE_INFO, [](CDialog& shown) {
        auto& sheet = static_cast<CSceneInfoSheet&>(shown);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Scene Info"));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(sheet.GetTabControl()->tabText(0), QStringLiteral("General"));
        auto* editing = qobject_cast<QLabel*>(sheet.GetDlgItem(IDC_GENERAL_EDITING_TIME));
        EXPECT_EQ(editing->text(), QStringLiteral("2 minutes"));
        EXPECT_EQ(qobject_cast<QLabel*>(sheet.GetDlgItem(IDC_GENERAL_LAST_SAVED_BY))->text(), QStringLiteral("Bob"));
        EXPECT_EQ(qobject_cast<QLabel*>(sheet.GetDlgItem(IDC_GENERAL_NAME))->text(), QStringLiteral("info.wrl"));
        EXPECT_EQ(qobject_cast<QLabel*>(sheet.GetDlgItem(IDC_GENERAL_SIZE))->text(), QStringLiteral("2,5KB (2560 bytes)"));
        EXPECT_FALSE(qobject_cast<QLabel*>(sheet.GetDlgItem(IDC_GENERAL_MODIFIED))->text().isEmpty());
        auto* author = qobject_cast<QLineEdit*>(sheet.GetDlgItem(IDC_SUMMARY_AUTHOR));
        EXPECT_EQ(author->text(), QStringLiteral("Ann"));
        qobject_cast<QLineEdit*>(sheet.GetDlgItem(IDC_SUMMARY_TITLE))->setText(QStringLiteral("Garden"));
        qobject_cast<QPlainTextEdit*>(sheet.GetDlgItem(IDC_SUMMARY_COMMENTS))->setPlainText(QStringLiteral("one\ntwo"));
        auto* list = qobject_cast<QTreeWidget*>(sheet.GetDlgItem(IDC_SCENE_STATISTICS_LIST));
        EXPECT_EQ(list->topLevelItemCount(), 14);
        ClickDlgButton(shown, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_INFO));
    const SceneSummary summary = ParseSummary(doc.GetSceneRoot());
    EXPECT_EQ(summary.title, QStringLiteral("Garden"));
    EXPECT_EQ(summary.comments, QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(summary.editingTime, 150u);
    EXPECT_TRUE(doc.IsModified());
    // Cancel changes nothing.
    dialogs.Expect(IDD_SCENE_INFO, [](CDialog& shown) {
        qobject_cast<QLineEdit*>(shown.GetDlgItem(IDC_SUMMARY_TITLE))->setText(QStringLiteral("Other"));
        return IDCANCEL;
    });
    AfxDispatchCommand(&doc, ID_FILE_INFO);
    EXPECT_EQ(ParseSummary(doc.GetSceneRoot()).title, QStringLiteral("Garden"));
}

TEST_F(SceneInfoTest, AnUnsavedSceneShowsOnlyItsNameAndAnUnchangedOkMarksNothing)
{
    CTestDoc& doc = NewDoc(0);
    Frame();
    doc.SetTitle(QStringLiteral("Untitled"));
    ComposeSummary([] {
        SceneSummary s;
        s.title = QStringLiteral("Garden");
        s.author = QStringLiteral("Ann");
        return s;
    }(), doc.GetSceneRoot());
    const std::optional<std::string> textBefore = doc.GetSceneRoot()->GetSummaryText();
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SCENE_INFO, [](CDialog& shown) {
        auto& sheet = static_cast<CSceneInfoSheet&>(shown);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(qobject_cast<QLabel*>(sheet.GetDlgItem(IDC_GENERAL_NAME))->text(), QStringLiteral("Untitled"));
        for (UINT nID : {IDC_GENERAL_LOCATION, IDC_GENERAL_SIZE, IDC_GENERAL_CREATED, IDC_GENERAL_MODIFIED,
                         IDC_GENERAL_ACCESSED, IDC_GENERAL_LAST_SAVED_BY}) {
            auto* field = qobject_cast<QLabel*>(sheet.GetDlgItem(nID));
            EXPECT_TRUE(field == nullptr || field->text().isEmpty()) << nID;
        }
        ClickDlgButton(shown, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_INFO));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetSceneRoot()->GetSummaryText(), textBefore);
    EXPECT_EQ(ParseSummary(doc.GetSceneRoot()).title, QStringLiteral("Garden"));
}

} // namespace
} // namespace vireon::test

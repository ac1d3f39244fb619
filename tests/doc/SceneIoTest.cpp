// The lock, the guard, the read-only question and the messages around the scene library.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "doc/ParseErrorPrompt.h"
#include "doc/ReadSceneLocked.h"
#include "doc/SceneIoLock.h"
#include "doc/ShowSaveError.h"
#include "doc/WriteSceneFile.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "platform/StringTable.h"
#include "platform/base/UserException.h"
#include "res/resource.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/ScriptedPrompts.h"

namespace fs = std::filesystem;
using namespace vireon::test;

namespace {

// Reads raw bytes, so line ends are compared as written. A file that can't be opened gives an
// empty string, not an error.
std::string Contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held before; binary mode keeps each \n a single byte on platforms that
// would expand it.
void Put(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Installs a fake library for the lifetime of the object.
class CScopedLibrary {
public:
    // The library is handed over by address, so it must outlive this object. Declare the fake
    // first: locals are destroyed in reverse order, and the previous library is then back before
    // the fake goes away.
    explicit CScopedLibrary(const CSceneIoLibrary& library) : m_previous(SetSceneIoLibrary(&library)) {}
    ~CScopedLibrary() { SetSceneIoLibrary(m_previous); }

private:
    const CSceneIoLibrary* m_previous;
};

// Stands in for the library's read function and leaves by throwing E. The branches must be `if
// constexpr`: std::runtime_error has no default constructor, so a plain `if` would not compile
// `E()` for it.
template <class E>
int ThrowRead(CSceneNode*, const char*, SceneParseCallback)
{
    if constexpr (std::is_same_v<E, CUserException>)
        throw CUserException("bad");
    else if constexpr (std::is_same_v<E, std::runtime_error>)
        throw std::runtime_error("bad");
    else
        throw E();
}
template <class E>
int ThrowWrite(const CSceneNode*, const char*, uint32_t)
{
    // The null arguments do no harm because ThrowRead doesn't look at its parameters. The return
    // satisfies the signature; the throw comes first.
    return ThrowRead<E>(nullptr, nullptr, nullptr);
}

// Installs throwing read and write functions and checks both wrappers: an exception of type E must
// turn into -1 from the read and -10 from the write, and must not leave the lock held.
template <class E>
void ExpectGuarded()
{
    const CSceneIoLibrary fake{&ThrowRead<E>, &ThrowWrite<E>, &SIOSetPixbank, &SIOSetLogger, &SIOShutDown};
    CScopedLibrary installed(fake);
    CGroupNode group;
    EXPECT_EQ(ReadSceneLocked(&group, "/nowhere.wrl", nullptr), -1);
    EXPECT_EQ(WriteSceneFile(&group, "/nowhere/x.wrl", 0), -10);
    // The lock was released: another thread takes it at once.
    bool taken = false;
    // The attempt has to come from a second thread. The lock can be taken again by the thread that
    // holds it, as the nested read below relies on, so trying it here would succeed even if it had
    // leaked. `taken` is read after join(), which makes the access ordered.
    std::thread other([&] {
        taken = SceneIoLock().try_lock();
        if (taken)
            SceneIoLock().unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(SceneIoGuard, ExceptionsBecomeResultsAndReleaseTheLock)
{
    ExpectGuarded<std::bad_alloc>();
    ExpectGuarded<CUserException>();
    ExpectGuarded<std::runtime_error>();
}

std::atomic<int> g_inside{0};
std::atomic<int> g_overlaps{0};

// fetch_add returns the count before the call. The first reader gets 0; a second one entering
// during the sleep would get 1 and be counted as an overlap. The sleep widens the window in which
// a missing lock would show.
int SlowRead(CSceneNode*, const char*, SceneParseCallback)
{
    if (g_inside.fetch_add(1) != 0)
        ++g_overlaps;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    g_inside.fetch_sub(1);
    return 0;
}

TEST(SceneIoGuard, ReadsOnTwoThreadsNeverRunTogether)
{
    const CSceneIoLibrary fake{&SlowRead, &SIOWriteScene, &SIOSetPixbank, &SIOSetLogger, &SIOShutDown};
    CScopedLibrary installed(fake);
    auto reader = [] {
        CGroupNode group;
        for (int i = 0; i < 100; ++i)
            ReadSceneLocked(&group, "x.wrl", nullptr);
    };
    // With the lock working, the 200 reads run one after another, so the test takes at least 200 ×
    // 300 µs = 60 ms.
    std::thread a(reader), b(reader);
    a.join();
    b.join();
    EXPECT_EQ(g_overlaps.load(), 0);
}

TEST(SceneIoGuard, ParseCallbackMayReadAnotherFileUnderTheLock)
{
    CScopedModelGlobals globals;
    CTempFolder temp("sceneio_app");
    // These are static so that the callback can use them without capturing, which keeps the lambda
    // convertible to a plain function pointer.
    static fs::path inner;
    // Starts at 99, a value the test doesn't expect from a read, so that the later 0 proves the
    // callback ran.
    static int innerResult = 99;
    inner = temp.Path("inner.wrl");
    Put(inner, "#VRML V2.0 utf8\nDEF Inner Transform {}\n");
    // The bare Cone is there to make the parser call back. The callback returns 1, the parse goes
    // on, and Outer ends up as the single child; Inner goes into the callback's own group.
    Put(temp.Path("outer.wrl"), "#VRML V2.0 utf8\nCone {}\nDEF Outer Transform {}\n");
    auto nested = [](const std::string&, int) {
        CGroupNode group;
        innerResult = ReadSceneLocked(&group, inner.c_str(), nullptr);
        return 1;
    };
    CGroupNode group;
    EXPECT_EQ(ReadSceneLocked(&group, temp.Path("outer.wrl").c_str(), nested), 0);
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(group.GetChildren().GetCount(), 1);
}

// The second argument picks the form: 1 asks Yes or No and returns the answer, 0 shows a plain OK
// box and returns FALSE. Each block has its own script, so at(0) is that block's prompt.
TEST(ParseErrorPromptTest, AsksToGoOnOrTellsItStops)
{
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(QStringLiteral("a.wrl, line 3: bad\n\nIgnore error and continue parsing?"), IDYES);
        EXPECT_EQ(ParseErrorPrompt("a.wrl, line 3: bad", 1), TRUE);
        const CPromptRequest& r = prompts.Received().at(0);
        EXPECT_EQ(r.Buttons(), MB_YESNO);
        EXPECT_EQ(r.Icon(), MB_ICONEXCLAMATION);
        EXPECT_EQ(r.DefaultButton(), 1);
    }
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(QStringLiteral("a.wrl, line 3: bad\n\nIgnore error and continue parsing?"), IDNO);
        EXPECT_EQ(ParseErrorPrompt("a.wrl, line 3: bad", 1), FALSE);
    }
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(QStringLiteral("a.wrl, line 9: the file ends early"), IDOK);
        EXPECT_EQ(ParseErrorPrompt("a.wrl, line 9: the file ends early", 0), FALSE);
        EXPECT_EQ(prompts.Received().at(0).Buttons(), MB_OK);
    }
}

int g_chmodCalls = 0;
// Takes the place of chmod and fails with -1 as the system call does, counting how often it was
// asked.
int RefuseChmod(const char*, mode_t)
{
    ++g_chmodCalls;
    return -1;
}

// Prepares a read-only scene.wrl with known old bytes and a root with one named child to save over
// it, so a test can tell from the contents whether a write happened.
class ReadOnlyQuestion : public ::testing::Test {
protected:
    ReadOnlyQuestion()
    {
        file = temp.Path("scene.wrl");
        Put(file, "old scene");
        ::chmod(file.c_str(), 0444);
        auto* posit = new CPositNode;
        posit->SetFrame(kIdentityFrame);
        posit->SetName("Room1");
        // Parent pointer and child list are two separate links, and both are set here by hand.
        posit->SetParent(&root);
        root.GetChildren().AddTail(posit);
    }

    CScopedModelGlobals globals;
    CTempFolder temp{"sceneio_app"};
    fs::path file;
    CRootNode root;
};

TEST_F(ReadOnlyQuestion, NoKeepsTheFileWithoutAMessage)
{
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(LoadString(IDS_TARGET_READ_ONLY), IDNO);
    // Answering No gives -12, a code of its own, so that the caller shows no second message after
    // the question.
    EXPECT_EQ(WriteSceneFile(&root, file.c_str(), 0), -12);
    EXPECT_EQ(Contents(file), "old scene");
    ShowSaveError(-12);  // silent: the script holds nothing more
    EXPECT_EQ(prompts.Received().size(), 1u);
    EXPECT_EQ(prompts.Received()[0].Buttons(), MB_YESNO);
}

TEST_F(ReadOnlyQuestion, YesMakesItWritableAndWrites)
{
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(LoadString(IDS_TARGET_READ_ONLY), IDYES);
    EXPECT_EQ(WriteSceneFile(&root, file.c_str(), 0), 0);
    // rfind with position 0 tests for a prefix: it can match at index 0 or give npos, without
    // searching the rest of the file.
    EXPECT_EQ(Contents(file).rfind("#VRML V2.0 utf8", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits. The mode went from 0444 to 0644, so the owner alone
    // gained write access.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(ReadOnlyQuestion, FailedChmodGivesCantCreateAndWritesNothing)
{
    SetSceneChmodForTests(&RefuseChmod);
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(LoadString(IDS_TARGET_READ_ONLY), IDYES);
    const int rc = WriteSceneFile(&root, file.c_str(), 0);
    // The hook is global, so the refusing function is taken out before the results are checked.
    SetSceneChmodForTests(nullptr);
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(g_chmodCalls, 1);
    EXPECT_EQ(Contents(file), "old scene");
    EXPECT_EQ(GetSaveErrorStringId(rc), static_cast<UINT>(IDS_CANT_CREATE_OUTPUT_FILE));
}

TEST(ShowSaveErrorTest, EachCodeShowsItsMessage)
{
    const struct {
        int result;
        UINT id;
        const char* text;
    } cases[] = {
        {-1, 215, "Error writing output file"},
        {-2, 216, "Not all files were successfully copied. Make sure your disk is not full."},
        {-3, 226, "Can't create the destination folder!"},
        {-4, 227, "Can't create the output file!"},
        {-10, 217, "Internal error while saving file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetSaveErrorStringId(c.result), c.id);
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(QString::fromUtf8(c.text), IDOK);
        ShowSaveError(c.result);
        EXPECT_EQ(prompts.Received().size(), 1u) << c.result;
    }
    // Codes without a string give id 0 and no box. Among them are 0 for success, -12 for the
    // answered question and a positive number. The script expects no prompt here.
    for (int silent : {0, -12, -5, -7, -11, -100, 3}) {
        EXPECT_EQ(GetSaveErrorStringId(silent), 0u);
        CScriptedPrompts prompts;
        ShowSaveError(silent);
        EXPECT_TRUE(prompts.Received().empty()) << silent;
    }
}

} // namespace

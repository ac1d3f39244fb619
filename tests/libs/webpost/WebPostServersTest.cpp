// The web poster against real servers on the loopback address, one table of cases run against
// both: an FTP server (pyftpdlib, started as a process) and the HTTP PUT/WebDAV server of the
// test support. A folder tree with nested folders, blanks and non-ASCII letters in its names,
// a file of a few megabytes and an empty one; the bytes that arrive, posting again, a wrong
// password, a refused file, a server killed mid-post, Cancel, links, refused addresses, and the
// password kept out of every message.
#include "libs/webpost/WebPost.h"

#include "tests/support/LoopbackDavServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/LoopbackFtpServer.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// Posts a folder tree with WpUpload to servers on this machine and compares what arrived, and what
// the result says, with the tree on disk. CTestSite hides which server is behind a case, so the
// parameterised cases run once for FTP and once for HTTP. A case calls StartSite, sends the
// prepared tree, then looks at the result code, the message and the site's files keyed by relative
// path. A listener can act in the middle of the big file to kill the server or cancel. A second,
// smaller fixture drives the WebDAV server directly.
constexpr const char* kUser = "poster";
// Post searches the result's message for this text, so it must be something that no ordinary
// message would contain.
constexpr const char* kPassword = "pw-Kq7secret";
// Serves both as the name of a file in the tree and as the pattern the servers refuse. It has no
// characters that need percent-encoding, so it can be found unchanged in a request path.
constexpr const char* kRefused = "refused.gif";
// The scene folder's name: a blank and non-ASCII letters.
const std::string kScene = "Caf\xc3\xa9 \xc3\x9c" "ber";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The regular files under a folder by their path relative to it ("/"-separated), with their bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& root)
{
    std::map<std::string, std::string> files;
    // A folder that does not exist counts as holding no files; the iterator below would throw on
    // it.
    if (!fs::is_directory(root))
        return files;
    // is_regular_file follows links, hence the separate is_symlink test. The iterator does not
    // enter linked folders by default, so the result leaves out links just as a post must.
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file() && !item.is_symlink())
            files[fs::relative(item.path(), root).generic_string()] = ReadAll(item.path());
    return files;
}

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" needs two characters after it, otherwise it is copied as it stands. In "a%20b" the
        // "%" at index 1 turns 20 (hexadecimal) into a blank, i moves to 3, and the loop goes on
        // with "b" at 4.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A site a post can go to, as the cases see it.
class CTestSite {
public:
    // The fixture holds the site through a pointer to this base, so deleting it must reach the
    // derived class and its server.
    virtual ~CTestSite() = default;
    // The address, ending in "/".
    virtual std::string Url() const = 0;
    // What the site holds, by path relative to the address.
    virtual std::map<std::string, std::string> Files() const = 0;
    // Ends the server at once, as a crash would; callable from the upload's thread.
    virtual void Kill() = 0;
};

// Files reads the server's root folder from disk, without asking the server, so the listing does
// not depend on the server still running.
class CFtpSite : public CTestSite {
public:
    CFtpSite(const fs::path& root, const std::string& refused) : m_server(root, kUser, kPassword, refused) {}
    std::string Url() const override { return m_server.Url(); }
    std::map<std::string, std::string> Files() const override { return FilesUnder(m_server.Root()); }
    void Kill() override { m_server.Kill(); }

private:
    CLoopbackFtpServer m_server;
};

class CHttpSite : public CTestSite {
public:
    explicit CHttpSite(const std::string& refused)
    {
        m_server.KeepFolders();
        m_server.RequireLogin(kUser, kPassword);
        // The rule answers 507, insufficient storage, to a PUT whose path contains the refused
        // name, and 0 otherwise. It captures the name by value because it is called after the
        // constructor's argument is gone.
        if (!refused.empty())
            m_server.SetRule([refused](const CLoopbackDavServer::Request& request) {
                return request.method == "PUT" && request.path.find(refused) != std::string::npos ? 507 : 0;
            });
    }
    std::string Url() const override { return m_server.Url(); }
    std::map<std::string, std::string> Files() const override
    {
        std::map<std::string, std::string> files;
        // The server's keys are percent-encoded and begin with "/". Decoding and dropping that
        // first character gives the same form as FilesUnder, so both kinds of site compare with
        // the local tree in one way.
        for (const auto& [path, bytes] : m_server.Files())
            files[PercentDecoded(path).substr(1)] = bytes;
        return files;
    }
    void Kill() override { m_server.Stop(); }
    CLoopbackDavServer& Server() { return m_server; }

private:
    CLoopbackDavServer m_server;
};

enum class Kind { Ftp, Http };

// Cancels, or kills the site, once the big file has started to go.
class CMidPostListener : public IWpUploadListener {
public:
    std::function<void()> onBigFile;
    // The limit picks out one file of the tree: the big picture has 3145745 bytes, the next
    // largest 4000.
    void OnEntry(size_t, const WpEntry& entry) override { m_bBig = entry.size > 1000000; }
    void OnBytes(uint64_t fileBytes, uint64_t) override
    {
        // Waiting for fileBytes above 0 makes sure that part of the file has gone. The callback is
        // cleared after its first call, so further progress reports do not repeat it.
        if (m_bBig && fileBytes > 0 && onBigFile) {
            onBigFile();
            onBigFile = nullptr;
        }
    }

private:
    bool m_bBig = false;
};

// SetUp builds the tree under post, with links to things under outside. StartSite must come before
// Post, which uses m_site without checking it.
class WebPostServersTest : public testing::TestWithParam<Kind>, protected CTempFolder {
protected:
    static void SetUpTestSuite()
    {
        // QProcess wants an application object.
        static int argc = 1;
        // QCoreApplication keeps references to argc and argv, so these are static and live as long
        // as the application does.
        static char name[] = "webpost_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            static QCoreApplication app(argc, argv);
    }
    void SetUp() override
    {
        const fs::path scene = Path("post") / kScene;
        fs::create_directories(scene / "textures/nested/deeper");
        Put("post/" + kScene + "/" + kScene + ".wrl", "#VRML V2.0 utf8\n");
        Put("post/" + kScene + "/Default.htm", "<HTML></HTML>");
        // The odd 17 bytes make the size no multiple of a usual block size, so the last block sent
        // is a partial one.
        std::string big(3 * 1024 * 1024 + 17, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 7919) >> 3);
        Put("post/" + kScene + "/textures/big picture.bmp", big);
        Put("post/" + kScene + "/textures/empty.gif", "");
        Put("post/" + kScene + "/textures/nested/deeper/gr\xc3\xa4s.png", std::string(4000, 'g'));
        Put("post/" + kScene + "/" + kRefused, "GIF89a");
        Put("outside/secret.txt", "secret");
        fs::create_directory(Path("outside/folder"));
        Put("outside/folder/inner.txt", "inner");
        // One link to a file and one to a folder, both leading out of the posted tree; their
        // targets must not turn up on the site.
        fs::create_symlink(Path("outside/secret.txt"), scene / "link.txt");
        fs::create_directory_symlink(Path("outside/folder"), scene / "linked");
    }
    void StartSite(const std::string& refused = "")
    {
        if (GetParam() == Kind::Ftp)
            m_site = std::make_unique<CFtpSite>(Path("ftp-root"), refused);
        else
            m_site = std::make_unique<CHttpSite>(refused);
    }
    std::vector<WpEntry> Entries() const
    {
        // Starts with a code other than the expected one, so the check below fails if the listing
        // does not set it.
        int32_t result = kWpNothingToPost;
        std::vector<WpEntry> entries = WpListEntries({Path("post").string()}, result);
        EXPECT_EQ(result, kWpPosted);
        return entries;
    }
    WpUploadResult Post(const std::string& password = kPassword, IWpUploadListener* listener = nullptr)
    {
        WpUploadResult result = WpUpload({m_site->Url(), kUser, password}, Entries(), m_cancel, listener);
        // The real password and the one sent are both searched for, since they differ in the
        // wrong-password case. Sending through Post gives each case this check.
        EXPECT_EQ(result.message.find(kPassword), std::string::npos) << result.message;
        EXPECT_EQ(result.message.find(password), std::string::npos) << result.message;
        return result;
    }

    // As a member it is destroyed before the CTempFolder base, so the server ends before its
    // folder is removed.
    std::unique_ptr<CTestSite> m_site;
    // Changed from a listener callback while WpUpload is running, so the upload must see the
    // change in this object; a std::atomic cannot be copied.
    std::atomic<bool> m_cancel{false};
};

TEST_P(WebPostServersTest, EveryFileArrivesWithTheSameBytesAndLinksAreNotFollowed)
{
    StartSite();
    const WpUploadResult result = Post();
    ASSERT_EQ(result.code, kWpPosted) << result.message;
    const auto expected = FilesUnder(Path("post"));
    // The scene file, Default.htm, the big picture, empty.gif, the nested picture and the refused
    // name, which is an ordinary file here. The fixed count keeps an empty tree from matching an
    // empty site.
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(result.posted, expected.size());
    const auto arrived = m_site->Files();
    ASSERT_EQ(arrived.size(), expected.size());
    for (const auto& [path, bytes] : expected) {
        SCOPED_TRACE(path);
        ASSERT_EQ(arrived.count(path), 1u);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of
        // bytes.
        EXPECT_TRUE(arrived.at(path) == bytes) << "size " << arrived.at(path).size() << " for " << bytes.size();
    }
    EXPECT_EQ(arrived.count(kScene + "/link.txt"), 0u);
    EXPECT_EQ(arrived.count(kScene + "/linked/inner.txt"), 0u);
}

TEST_P(WebPostServersTest, PostingAgainReplacesTheFiles)
{
    StartSite();
    ASSERT_EQ(Post().code, kWpPosted);
    // The new text is longer than the old, 25 bytes against 16, so both a kept old file and one
    // cut to its old length would show.
    Put("post/" + kScene + "/" + kScene + ".wrl", "#VRML V2.0 utf8\nGroup {}\n");
    Put("post/" + kScene + "/textures/empty.gif", "");
    const WpUploadResult again = Post();
    ASSERT_EQ(again.code, kWpPosted) << again.message;
    const auto arrived = m_site->Files();
    EXPECT_EQ(arrived.size(), 6u);
    EXPECT_EQ(arrived.at(kScene + "/" + kScene + ".wrl"), "#VRML V2.0 utf8\nGroup {}\n");
    EXPECT_EQ(arrived.at(kScene + "/textures/empty.gif"), "");
}

TEST_P(WebPostServersTest, AWrongPasswordFailsTheSite)
{
    StartSite();
    const WpUploadResult result = Post("not-the-password");
    EXPECT_EQ(result.code, kWpSiteFailed) << result.message;
    EXPECT_FALSE(result.message.empty());
    EXPECT_TRUE(m_site->Files().empty());
}

TEST_P(WebPostServersTest, ARefusedFileIsNamed)
{
    StartSite(kRefused);
    const WpUploadResult result = Post();
    EXPECT_EQ(result.code, kWpFileFailed) << result.message;
    // The path is relative to the posted folder and unencoded, in the form that the site's file
    // keys have too.
    EXPECT_EQ(result.failedPath, kScene + "/" + kRefused);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(m_site->Files().count(kScene + "/" + kRefused), 0u);
}

TEST_P(WebPostServersTest, AServerKilledMidPostEndsWithAnError)
{
    StartSite();
    CMidPostListener listener;
    listener.onBigFile = [this] { m_site->Kill(); };
    const WpUploadResult result = Post(kPassword, &listener);
    // Either code is accepted, because the loss of the server may be noticed on the file itself or
    // on the connection.
    EXPECT_TRUE(result.code == kWpFileFailed || result.code == kWpSiteFailed) << result.code << " " << result.message;
    EXPECT_FALSE(result.failedPath.empty());
    EXPECT_FALSE(result.message.empty());
}

TEST_P(WebPostServersTest, CancelMidPostEndsTheUpload)
{
    StartSite();
    CMidPostListener listener;
    listener.onBigFile = [this] { m_cancel = true; };
    const WpUploadResult result = Post(kPassword, &listener);
    EXPECT_EQ(result.code, kWpCancelled) << result.message;
    EXPECT_LT(result.posted, FilesUnder(Path("post")).size());
    // The nested picture comes after the big one in the post, so it must not have been sent once
    // the cancel is noticed.
    EXPECT_EQ(m_site->Files().count(kScene + "/textures/nested/deeper/gr\xc3\xa4s.png"), 0u);
}

TEST_P(WebPostServersTest, AddressesWithUserInformationOrAnotherSchemeAreRefused)
{
    StartSite();
    const std::string url = m_site->Url();
    const std::string scheme = url.substr(0, url.find("://"));
    const std::string rest = url.substr(url.find("://") + 3);
    // The first two put a user, with and without a password, before the right host; the third has
    // the right host under another scheme, and the last names a local folder.
    for (const std::string& address : {scheme + "://" + kUser + ":" + kPassword + "@" + rest,
                                       scheme + "://" + kUser + "@" + rest, "gopher://" + rest, std::string("file:///tmp/")}) {
        SCOPED_TRACE(address);
        const WpUploadResult result = WpUpload({address, kUser, kPassword}, Entries(), m_cancel, nullptr);
        EXPECT_EQ(result.code, kWpSiteFailed);
        EXPECT_FALSE(result.message.empty());
        EXPECT_EQ(result.message.find(kPassword), std::string::npos) << result.message;
    }
    EXPECT_TRUE(m_site->Files().empty());
}

// Runs each case for both kinds, with Ftp or Http at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Servers, WebPostServersTest, testing::Values(Kind::Ftp, Kind::Http),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::Ftp ? std::string("Ftp") : std::string("Http");
                         });

// What only the WebDAV server can be made to do.
class WebPostDavTest : public testing::Test, protected CTempFolder {
protected:
    void SetUp() override
    {
        Put("post/House/House.wrl", "#VRML V2.0 utf8\n");
        Put("post/House/textures/big.bmp", std::string(2 * 1024 * 1024, 'b'));
        m_server.KeepFolders();
    }
    WpUploadResult Post(const std::string& url)
    {
        int32_t result = kWpNothingToPost;
        return WpUpload({url, "", ""}, WpListEntries({Path("post").string()}, result), m_cancel, nullptr);
    }
    CLoopbackDavServer m_server;
    std::atomic<bool> m_cancel{false};
};

TEST_F(WebPostDavTest, AMissingParentFolderFailsTheFirstFolder)
{
    // Nothing has created missing/, so making House inside it fails with WebDAV's 409 for an
    // absent parent. The failed path is therefore the folder and not a file within it.
    const WpUploadResult result = Post(m_server.Url() + "missing/");
    EXPECT_EQ(result.code, kWpFileFailed);
    EXPECT_EQ(result.failedPath, "House");
    EXPECT_NE(result.message.find("409"), std::string::npos) << result.message;
}

TEST_F(WebPostDavTest, ExistingFoldersLetTheSecondPostGoOn)
{
    ASSERT_EQ(Post(m_server.Url()).code, kWpPosted);
    ASSERT_EQ(Post(m_server.Url()).code, kWpPosted);
    int existing = 0;
    for (const auto& request : m_server.Requests())
        existing += request.method == "MKCOL" ? 1 : 0;
    // Two folders, House and House/textures, are asked for in each of two posts: 2 x 2 = 4. The
    // second pair meets folders that exist, and the post must still succeed.
    EXPECT_EQ(existing, 4);
    EXPECT_EQ(m_server.Files().size(), 2u);
}

TEST_F(WebPostDavTest, AConnectionClosedMidBodyFailsThatFile)
{
    m_server.CloseMidBody("big.bmp");
    const WpUploadResult result = Post(m_server.Url());
    EXPECT_EQ(result.code, kWpFileFailed) << result.message;
    EXPECT_EQ(result.failedPath, "House/textures/big.bmp");
    // The part that arrived before the connection closed must not be listed as a file.
    EXPECT_EQ(m_server.Files().count("/House/textures/big.bmp"), 0u);
}

} // namespace
} // namespace vireon::test

// The web poster against a small HTTP server on the loopback address: what a folder posts as,
// folders made once and parents first, one connection, logins, refused addresses, failures and
// Cancel.
#include "libs/webpost/WebPost.h"

#include "tests/support/LoopbackDavServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vireon::test {
namespace {

// Each test gets a fresh fixture object, so the server, its rule, its recorded requests and the
// cancel flag start anew every time. The temporary folder is a base class and the server a member,
// so the folder exists before the server starts and outlives it.
class WebPostTest : public testing::Test, protected CTempFolder {
protected:
    void SetUp() override
    {
        // The posting folder: a scene subfolder with its page, scene and a texture.
        std::filesystem::create_directories(Path("post/My House/textures"));
        // Each stream is a temporary that closes at the end of its statement, so the bytes are on
        // disk before anything lists or posts the folder.
        std::ofstream(Path("post/My House/My House.wrl")) << "#VRML V2.0 utf8\n";
        std::ofstream(Path("post/My House/Default.htm")) << "<HTML></HTML>";
        std::ofstream(Path("post/My House/textures/grass.png")) << std::string(5000, 'g');
        std::filesystem::create_directories(Path("outside"));
        std::ofstream(Path("outside/secret.txt")) << "secret";
        // Both links lead to a real file outside the posting folder. If listing followed them,
        // link.txt or linked/secret.txt would show up among the entries and the uploads.
        std::filesystem::create_symlink(Path("outside/secret.txt"), Path("post/My House/link.txt"));
        std::filesystem::create_directory_symlink(Path("outside"), Path("post/My House/linked"));
    }
    std::string Folder() const { return Path("post").string(); }
    std::vector<WpEntry> Entries() const
    {
        // Starts at a failure code, so the check below passes only if the call itself reports
        // success. The check is an EXPECT because this function returns a value, which ASSERT does
        // not allow.
        int32_t result = kWpNothingToPost;
        std::vector<WpEntry> entries = WpListEntries({Folder()}, result);
        EXPECT_EQ(result, kWpPosted);
        return entries;
    }

    CLoopbackDavServer m_server;
    // Handed to WpUpload by reference, so a listener can set it while the upload is running.
    std::atomic<bool> m_cancel{false};
};

TEST_F(WebPostTest, ListsTheFolderContentsWithoutLinks)
{
    std::vector<std::string> remote;
    // The added slash lets one string comparison check both path and kind. The expected list also
    // fixes the order: a folder comes before its contents, and the posted folder "post" itself is
    // not part of the remote paths.
    for (const WpEntry& entry : Entries())
        remote.push_back(entry.remotePath + (entry.isFolder ? "/" : ""));
    EXPECT_EQ(remote, (std::vector<std::string>{"My House/", "My House/Default.htm", "My House/My House.wrl",
                                                "My House/textures/", "My House/textures/grass.png"}));
    int32_t result = 0;
    // No folder at all and a path naming a file instead of a folder both give an empty list and
    // the same code.
    EXPECT_TRUE(WpListEntries({}, result).empty());
    EXPECT_EQ(result, kWpNothingToPost);
    EXPECT_TRUE(WpListEntries({Path("post/My House/Default.htm").string()}, result).empty());
    EXPECT_EQ(result, kWpNothingToPost);
}

TEST_F(WebPostTest, PostsEveryFileOverOneConnection)
{
    const char* paths[] = {Folder().c_str()};
    // A non-const string, so that data() yields a writable char pointer for the address argument.
    std::string url = m_server.Url() + "site/";
    const std::string folder = Folder();
    const char* folders[] = {folder.c_str()};
    EXPECT_EQ(WpPostA(nullptr, 1, folders, nullptr, nullptr, nullptr, url.data(), 4), kWpPosted);
    (void)paths;
    const auto files = m_server.Files();
    // Stops the test here on a wrong count, because at() below would throw for a missing file. The
    // three are the page, the scene and the texture; names arrive with spaces as %20.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("/site/My%20House/My%20House.wrl"), "#VRML V2.0 utf8\n");
    EXPECT_EQ(files.at("/site/My%20House/textures/grass.png").size(), 5000u);
    std::vector<std::string> folderRequests;
    // Keeps the folder requests in arrival order, so the comparison proves that each folder is
    // made once and the parent before its child. The address's own "site/" folder is not
    // requested.
    for (const auto& request : m_server.Requests())
        if (request.method == "MKCOL")
            folderRequests.push_back(request.path);
    EXPECT_EQ(folderRequests, (std::vector<std::string>{"/site/My%20House/", "/site/My%20House/textures/"}));
    // Checked before the second post, so the count covers the first call alone.
    EXPECT_EQ(m_server.Connections(), 1);
    // Posting again replaces the files.
    EXPECT_EQ(WpPostA(nullptr, 1, folders, nullptr, nullptr, nullptr, url.data(), 4), kWpPosted);
    EXPECT_EQ(m_server.Files().size(), 3u);
}

TEST_F(WebPostTest, SendsTheLoginOnlyInItsFields)
{
    m_server.RequireLogin("ann", "s3cret");
    WpSite site{m_server.Url(), "ann", "s3cret"};
    const WpUploadResult posted = WpUpload(site, Entries(), m_cancel, nullptr);
    EXPECT_EQ(posted.code, kWpPosted);
    // Counts files only: the five entries are two folders and three files.
    EXPECT_EQ(posted.posted, 3u);
    for (const auto& request : m_server.Requests())
        EXPECT_EQ(request.path.find("s3cret"), std::string::npos);

    // The same site with only the password changed. The refusal is reported as a failure of the
    // site, not of the first file, and the message must not repeat the password.
    site.password = "wrong";
    const WpUploadResult refused = WpUpload(site, Entries(), m_cancel, nullptr);
    EXPECT_EQ(refused.code, kWpSiteFailed);
    EXPECT_EQ(refused.message.find("wrong"), std::string::npos);
}

TEST_F(WebPostTest, RefusesAddressesItCannotPostTo)
{
    // The first three addresses lack a scheme the poster accepts, so the message names one it
    // does. The last two have a good scheme but carry a user name, which belongs in the login
    // fields.
    struct Case {
        const char* url;
        const char* messagePart;
    } const cases[] = {
        {"file:///etc/", "ftp://"},
        {"gopher://example.org/", "ftp://"},
        {"example.org/dav", "ftp://"},
        {"https://ann:pw@example.org/", "user name"},
        {"ftp://ann@example.org/", "user name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string message = WpCheckSiteUrl(c.url);
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
        EXPECT_EQ(message.find("pw"), std::string::npos);
        // The upload must refuse the same address by itself, without relying on the caller having
        // checked it first.
        const WpUploadResult result = WpUpload({c.url, "", ""}, Entries(), m_cancel, nullptr);
        EXPECT_EQ(result.code, kWpSiteFailed);
    }
    // An empty message means the address is accepted. The scheme may be in capitals, and a path is
    // not needed.
    EXPECT_EQ(WpCheckSiteUrl("https://example.org/dav/"), "");
    EXPECT_EQ(WpCheckSiteUrl("FTPS://example.org"), "");
}

TEST_F(WebPostTest, ReportsTheFileThatFailed)
{
    // The rule returns the status to answer with, and 0 leaves the request to the server's normal
    // handling. Only the texture's path contains "grass", so everything before it posts normally.
    m_server.SetRule([](const CLoopbackDavServer::Request& request) {
        return request.path.find("grass") != std::string::npos ? 507 : 0;
    });
    const WpUploadResult result = WpUpload({m_server.Url(), "", ""}, Entries(), m_cancel, nullptr);
    EXPECT_EQ(result.code, kWpFileFailed);
    // The failed path is the entry's remote path as listed, with a plain space instead of %20.
    EXPECT_EQ(result.failedPath, "My House/textures/grass.png");
    EXPECT_NE(result.message.find("507"), std::string::npos);
}

TEST_F(WebPostTest, PlainPutServersAndExistingFoldersLetThePostGoOn)
{
    // In answer to MKCOL, 405 is what a WebDAV server says when the folder already exists, and 501
    // what a server without that method says. Neither prevents the files from being stored.
    for (int status : {405, 501}) {
        m_server.SetRule([status](const CLoopbackDavServer::Request& request) {
            return request.method == "MKCOL" ? status : 0;
        });
        EXPECT_EQ(WpUpload({m_server.Url(), "", ""}, Entries(), m_cancel, nullptr).code, kWpPosted) << status;
    }
    // 409 means the parent collection is missing, so files below could not be stored either. The
    // post ends with the file code although a folder request failed.
    m_server.SetRule([](const CLoopbackDavServer::Request& request) { return request.method == "MKCOL" ? 409 : 0; });
    EXPECT_EQ(WpUpload({m_server.Url(), "", ""}, Entries(), m_cancel, nullptr).code, kWpFileFailed);
}

TEST_F(WebPostTest, UnreachableSiteFails)
{
    // A port nothing listens on: the server's own port once it is gone.
    std::string url;
    {
        CLoopbackDavServer gone;
        url = gone.Url();
    }
    const WpUploadResult result = WpUpload({url, "", ""}, Entries(), m_cancel, nullptr);
    EXPECT_EQ(result.code, kWpSiteFailed);
    EXPECT_FALSE(result.message.empty());
}

// Raises the cancel flag from inside the upload, at an entry in the middle of the list. It holds
// the flag by reference, so the flag must outlive the listener.
class CCancellingListener : public IWpUploadListener {
public:
    explicit CCancellingListener(std::atomic<bool>& cancel) : m_cancel(cancel) {}
    void OnEntry(size_t, const WpEntry& entry) override
    {
        // The extension is part of the search because the folder "My House" and everything in it
        // share the shorter name.
        if (entry.remotePath.find("My House.wrl") != std::string::npos)
            m_cancel = true;
        ++m_nEntries;
    }
    void OnBytes(uint64_t, uint64_t) override {}
    std::atomic<bool>& m_cancel;
    int m_nEntries = 0;
};

TEST_F(WebPostTest, CancelEndsTheUpload)
{
    CCancellingListener listener(m_cancel);
    const WpUploadResult result = WpUpload({m_server.Url(), "", ""}, Entries(), m_cancel, &listener);
    EXPECT_EQ(result.code, kWpCancelled);
    // The texture is listed after the scene file, so it must not have arrived. Nothing is claimed
    // about the scene file itself, which was current when the flag went up.
    EXPECT_EQ(m_server.Files().count("/My%20House/textures/grass.png"), 0u);
}

TEST_F(WebPostTest, WithoutWizardOrAddressThereIsNoSite)
{
    // The wizard is shared by the whole process, so the previous one is kept and put back at the
    // end for the tests that follow.
    IWpWizard* previous = WpSetWizard(nullptr);
    const std::string folder = Folder();
    const char* folders[] = {folder.c_str()};
    EXPECT_EQ(WpPostA(nullptr, 1, folders, nullptr, nullptr, nullptr, nullptr, 4), kWpNoSite);
    // Here both the folders and the address are absent, and the empty folder list decides the
    // code.
    EXPECT_EQ(WpPostA(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 4), kWpNothingToPost);
    WpSetWizard(previous);
}

} // namespace
} // namespace vireon::test

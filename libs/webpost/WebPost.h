#pragma once

// The web poster: sends the contents of folders to a site, by HTTP PUT with WebDAV MKCOL for
// folders (http://, https://) or by FTP STOR with missing folders created (ftp://, ftps://).
// Certificates and host names are always verified against the system's store. The user name
// and password travel only through the transfer's login fields, never in an address, and are
// never stored or put into a message.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The results of WpPostA and of an upload.
inline constexpr int32_t kWpPosted = 0;
inline constexpr int32_t kWpCancelled = -1;
inline constexpr int32_t kWpSiteFailed = -2;    // not reached, or the login was refused
inline constexpr int32_t kWpFileFailed = -3;    // a file could not be sent
inline constexpr int32_t kWpNothingToPost = -4; // no path, or a path that is not a folder
inline constexpr int32_t kWpNoSite = -5;        // no wizard installed and no address given

// Where to post.
struct WpSite {
    std::string url;       // ftp://, ftps://, http:// or https://, without user information
    std::string user;      // empty: no login
    std::string password;  // never kept beyond the post
};

// One entry to send: a regular file, or a folder to make on the site.
struct WpEntry {
    std::string localPath;
    std::string remotePath;  // relative to the site address, parts separated by "/"
    uint64_t size = 0;
    bool isFolder = false;
};

// The entries under the folders: each folder is sent as its contents, so a folder "/tmp/x"
// holding "House/House.wrl" gives the folder "House" and the file "House/House.wrl". Only
// regular files and folders count; links and other kinds are skipped. Folders come before the
// entries inside them. An empty list with result kWpNothingToPost when there is no folder or a
// path is not a folder.
std::vector<WpEntry> WpListEntries(const std::vector<std::string>& folders, int32_t& result);

// An empty text when the address can be posted to; otherwise the message that tells the user
// why not (another scheme, user information in the address, an address that cannot be read).
std::string WpCheckSiteUrl(const std::string& url);

// What an upload tells while it runs (on the thread that runs it).
class IWpUploadListener {
public:
    virtual ~IWpUploadListener() = default;
    // Entry index starts (folders included).
    virtual void OnEntry(size_t index, const WpEntry& entry) = 0;
    // Bytes of the current file sent so far, and of all files.
    virtual void OnBytes(uint64_t fileBytes, uint64_t totalBytes) = 0;
};

// The outcome of an upload.
struct WpUploadResult {
    int32_t code = kWpPosted;
    size_t posted = 0;       // files sent
    std::string failedPath;  // the remote path of the entry that failed
    std::string message;     // the server's answer or the transfer's error text
};

// Sends the entries to the site over one connection; each remote folder is made once, parents
// first; existing remote files are replaced. Setting cancel ends the transfer running and the
// upload answers kWpCancelled. Connecting must take at most 15 s, and a transfer slower than
// 1 byte/s for 30 s fails.
WpUploadResult WpUpload(const WpSite& site, const std::vector<WpEntry>& entries, const std::atomic<bool>& cancel,
                        IWpUploadListener* listener);

// The dialog that asks where to post, lists the entries, runs the upload and reports: the
// program installs its own. Run answers one of the results above.
class IWpWizard {
public:
    virtual ~IWpWizard() = default;
    virtual int32_t Run(void* owner, const std::vector<std::string>& folders) = 0;
};

// Installs the wizard (null: none) and returns the one installed before.
IWpWizard* WpSetWizard(IWpWizard* wizard);

// Posts the folders. With an address (url not null and not empty) the folders go there without
// a login and no wizard is asked; otherwise the installed wizard runs (kWpNoSite without one).
// The site name arguments are taken and left as they are; flags are taken and ignored.
int32_t WpPostA(void* owner, uint32_t pathCount, const char* const* paths, uint32_t* siteNameLength, char* siteName,
                uint32_t* urlLength, char* url, uint32_t flags);

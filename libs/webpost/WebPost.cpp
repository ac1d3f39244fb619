/*
 * Lists the contents of local folders and sends them to a site with libcurl, by FTP or by HTTP
 * PUT. WpPostA collects the folders and has WpListEntries check and flatten them, then either
 * uploads to the address it was given or hands the folders to the installed wizard. WpUpload works
 * through the list in order on one reused curl handle and stops at the first failure or cancel,
 * leaving what was already sent on the server. The curl callbacks reach the cancel flag, the
 * listener and the open file through one TransferState.
 */
#include "libs/webpost/WebPost.h"

#include <curl/curl.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Returns the pointer by reference so that WpSetWizard can replace it. The wizard is not owned:
// whoever installs it keeps it alive until it is replaced.
IWpWizard*& InstalledWizard()
{
    static IWpWizard* wizard = nullptr;
    return wizard;
}

// curl_global_init must come before other use of curl and is not thread-safe in every build, so
// concurrent uploads go through call_once.
void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lists a folder's entries below remotePrefix, folders before what they hold, names sorted.
void ListFolder(const std::string& local, const std::string& remotePrefix, std::vector<WpEntry>& out, int depth)
{
    // A tree deeper than this is not one the program wrote.
    if (depth > 64)
        return;
    DIR* dir = opendir(local.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // The names are read and the folder closed before going deeper, so only one directory handle
    // is open at any depth. Sorting makes the result independent of the file system's order.
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = local + "/" + name;
        struct stat info {};
        // lstat: a link is neither a file nor a folder here, and is skipped.
        if (lstat(path.c_str(), &info) != 0)
            continue;
        const std::string remote = remotePrefix.empty() ? name : remotePrefix + "/" + name;
        if (S_ISREG(info.st_mode)) {
            out.push_back({path, remote, static_cast<uint64_t>(info.st_size), false});
        } else if (S_ISDIR(info.st_mode)) {
            // The folder's entry goes in before its contents, because over HTTP it must exist
            // before files are put into it. A folder with a.html and img/b.gif gives a.html, img,
            // img/b.gif.
            out.push_back({path, remote, 0, true});
            ListFolder(path, remote, out, depth + 1);
        }
    }
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 127 may be; hence the
    // cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The address's scheme in lower case, empty when it has none.
std::string SchemeOf(const std::string& url)
{
    const size_t colon = url.find("://");
    return colon == std::string::npos ? std::string() : Lower(url.substr(0, colon));
}

// Frees the handle at the end of the scope. Creation can fail, so test handle before use, and do
// not copy the struct: both copies would free it.
struct CurlUrl {
    CURLU* handle = curl_url();
    ~CurlUrl() { curl_url_cleanup(handle); }
};

struct CurlEasy {
    CURL* handle = curl_easy_init();
    ~CurlEasy() { curl_easy_cleanup(handle); }
};

// cancel must be set before a transfer starts, since the callbacks read it without a test;
// listener may be null. totalBefore counts the bytes of files already finished, and file is set
// only while one is being sent.
struct TransferState {
    const std::atomic<bool>* cancel = nullptr;
    IWpUploadListener* listener = nullptr;
    uint64_t totalBefore = 0;
    FILE* file = nullptr;
};

// A non-zero return makes curl end the transfer. curl also calls this while no data moves, so a
// cancel works during connecting as well. With 1000 bytes finished before and 200 of this file
// sent, the listener gets 200 and 1200.
int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* state = static_cast<TransferState*>(data);
    if (state->cancel->load())
        return 1;
    if (state->listener && uploaded > 0)
        state->listener->OnBytes(static_cast<uint64_t>(uploaded), state->totalBefore + static_cast<uint64_t>(uploaded));
    return 0;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* data)
{
    auto* state = static_cast<TransferState*>(data);
    if (state->cancel->load())
        return CURL_READFUNC_ABORT;
    return std::fread(buffer, size, count, state->file);
}

// Drops the server's answer. Without a write function curl prints it to standard output, and
// returning less than the full size would fail the transfer.
size_t OnWrite(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The remote path with each part percent-encoded.
std::string EncodePath(CURL* curl, const std::string& path)
{
    // Works part by part because curl_easy_escape would also turn the slashes into %2F: "my
    // pics/a.gif" becomes "my%20pics/a.gif". The loop runs up to and including the path's size, so
    // a trailing slash is kept.
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        char* escaped = curl_easy_escape(curl, part.c_str(), static_cast<int>(part.size()));
        if (!out.empty() || start > 0)
            out += '/';
        out += escaped ? escaped : "";
        curl_free(escaped);
        start = slash + 1;
    }
    return out;
}

// Tells errors of the site or the connection from those of a single file. WpUpload asks this only
// until one entry has gone through.
bool IsSiteError(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

// curl keeps pointers to state and errors, so both must outlive the transfer. Call this again
// after each curl_easy_reset, which clears these options.
void SetCommonOptions(CURL* curl, const WpSite& site, TransferState& state, char* errors)
{
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    // A redirect is not followed; its 3xx status comes back and WpUpload reports it as a failure.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    // Ends a transfer that stays below 1 byte per second for 30 seconds. There is no limit on the
    // total time, so a large file may take as long as it needs.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    if (!site.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, site.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, site.password.c_str());
    }
    // While NOPROGRESS is on, curl never calls the progress function, and both cancel and byte
    // counts depend on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
}

} // namespace

std::vector<WpEntry> WpListEntries(const std::vector<std::string>& folders, int32_t& result)
{
    std::vector<WpEntry> entries;
    result = kWpNothingToPost;
    if (folders.empty())
        return entries;
    // Checks every folder before listing any: one bad path gives an empty list and
    // kWpNothingToPost. stat follows links, so a given folder may itself be a link, unlike the
    // entries inside it.
    for (const std::string& folder : folders) {
        struct stat info {};
        if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            entries.clear();
            return entries;
        }
    }
    // The empty prefix puts the contents of all folders at the same remote root, without the
    // folders' own names. If two of them hold index.html, both are listed and the later one is
    // sent last. Existing but empty folders still count as kWpPosted.
    for (const std::string& folder : folders)
        ListFolder(folder, std::string(), entries, 0);
    result = kWpPosted;
    return entries;
}

// Returns an empty string for a usable address, otherwise the message to show.
std::string WpCheckSiteUrl(const std::string& url)
{
    const std::string scheme = SchemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "ftps")
        return "The address must start with ftp://, ftps://, http:// or https://.";
    CurlUrl parsed;
    if (parsed.handle == nullptr || curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "The address cannot be read.";
    char* part = nullptr;
    // curl_url_get gives an error code for a part the address lacks, so CURLUE_OK means it is
    // there. Each part returned belongs to the caller and is freed before the pointer is used
    // again.
    const bool hasUser = curl_url_get(parsed.handle, CURLUPART_USER, &part, 0) == CURLUE_OK;
    curl_free(part);
    part = nullptr;
    const bool hasPassword = curl_url_get(parsed.handle, CURLUPART_PASSWORD, &part, 0) == CURLUE_OK;
    curl_free(part);
    if (hasUser || hasPassword)
        return "The address must not contain a user name or password: enter them in their own fields.";
    part = nullptr;
    const bool hasHost = curl_url_get(parsed.handle, CURLUPART_HOST, &part, 0) == CURLUE_OK && part && *part;
    curl_free(part);
    if (!hasHost)
        return "The address names no server.";
    return {};
}

WpUploadResult WpUpload(const WpSite& site, const std::vector<WpEntry>& entries, const std::atomic<bool>& cancel,
                        IWpUploadListener* listener)
{
    WpUploadResult result;
    if (std::string problem = WpCheckSiteUrl(site.url); !problem.empty()) {
        result.code = kWpSiteFailed;
        result.message = problem;
        return result;
    }
    EnsureCurl();
    CurlEasy curl;
    if (curl.handle == nullptr) {
        result.code = kWpSiteFailed;
        result.message = "The transfer library could not start.";
        return result;
    }
    const std::string scheme = SchemeOf(site.url);
    const bool http = scheme == "http" || scheme == "https";
    std::string base = site.url;
    if (base.empty() || base.back() != '/')
        base += '/';
    // A header name with nothing after the colon removes that header, so curl does not wait for
    // the server's consent before sending a file.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    // curl does not copy the list, so it must live through all transfers; the guard frees it on
    // every return.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(headers, curl_slist_free_all);

    TransferState state;
    state.cancel = &cancel;
    state.listener = listener;
    bool first = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        const WpEntry& entry = entries[i];
        if (cancel.load()) {
            result.code = kWpCancelled;
            return result;
        }
        // FTP makes the folders along with the files stored into them.
        if (entry.isFolder && !http)
            continue;
        // i is the place in the full list, so over FTP the listener sees gaps where folders were
        // skipped.
        if (listener)
            listener->OnEntry(i, entry);
        char errors[CURL_ERROR_SIZE] = {};
        // Clears the last entry's options, or a file after a folder would still go out as MKCOL.
        // Open connections survive the reset.
        curl_easy_reset(curl.handle);
        SetCommonOptions(curl.handle, site, state, errors);
        std::string target = base + EncodePath(curl.handle, entry.remotePath);
        FILE* file = nullptr;
        if (entry.isFolder) {
            target += '/';
            curl_easy_setopt(curl.handle, CURLOPT_CUSTOMREQUEST, "MKCOL");
        } else {
            file = std::fopen(entry.localPath.c_str(), "rb");
            if (file == nullptr) {
                result.code = kWpFileFailed;
                result.failedPath = entry.remotePath;
                result.message = "The file could not be read.";
                return result;
            }
            state.file = file;
            curl_easy_setopt(curl.handle, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl.handle, CURLOPT_READFUNCTION, OnRead);
            curl_easy_setopt(curl.handle, CURLOPT_READDATA, &state);
            curl_easy_setopt(curl.handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(entry.size));
            if (http)
                curl_easy_setopt(curl.handle, CURLOPT_HTTPHEADER, headers);
            else {
                // Has curl create a missing folder and then try to enter it again, even if
                // creating it failed, as it does when the folder exists by then.
                curl_easy_setopt(curl.handle, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
                if (scheme == "ftp")
                    curl_easy_setopt(curl.handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
            }
        }
        curl_easy_setopt(curl.handle, CURLOPT_URL, target.c_str());
        const CURLcode code = curl_easy_perform(curl.handle);
        if (file)
            std::fclose(file);
        state.file = nullptr;
        // The flag is tested too, so a cancel that comes just as the transfer ends still counts,
        // and that file is not added to posted.
        if (code == CURLE_ABORTED_BY_CALLBACK || cancel.load()) {
            result.code = kWpCancelled;
            return result;
        }
        if (code != CURLE_OK) {
            // A connection error on the first entry speaks against the site; the same error later
            // is put down to the file. A refused login or access blames the site at any point.
            result.code = first && IsSiteError(code) ? kWpSiteFailed : kWpFileFailed;
            if (code == CURLE_LOGIN_DENIED || code == CURLE_REMOTE_ACCESS_DENIED)
                result.code = kWpSiteFailed;
            result.failedPath = entry.remotePath;
            result.message = errors[0] ? errors : curl_easy_strerror(code);
            return result;
        }
        first = false;
        if (http) {
            long status = 0;
            curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
            // An HTTP error status is not a curl error here, so it is checked separately. For
            // MKCOL, 405 means that the folder already exists and 501 that the server does not
            // know the method; the upload goes on in both cases.
            const bool ok = entry.isFolder ? (status == 201 || status == 405 || status == 501 || (status >= 200 && status < 300))
                                           : (status == 200 || status == 201 || status == 204);
            if (!ok) {
                result.code = status == 401 || status == 403 ? kWpSiteFailed : kWpFileFailed;
                result.failedPath = entry.remotePath;
                result.message = status == 401 || status == 403
                                     ? "The server refused the login (HTTP " + std::to_string(status) + ")."
                                     : "The server answered HTTP " + std::to_string(status) + ".";
                return result;
            }
        }
        if (!entry.isFolder) {
            ++result.posted;
            state.totalBefore += entry.size;
        }
    }
    return result;
}

// Returns the previous wizard so that the caller can put it back; null removes the current one.
IWpWizard* WpSetWizard(IWpWizard* wizard)
{
    IWpWizard* previous = InstalledWizard();
    InstalledWizard() = wizard;
    return previous;
}

int32_t WpPostA(void* owner, uint32_t pathCount, const char* const* paths, uint32_t*, char*, uint32_t* urlLength,
                char* url, uint32_t)
{
    std::vector<std::string> folders;
    // Null entries are skipped. A null array or a count of 0 leaves no folders, which
    // WpListEntries answers with kWpNothingToPost.
    for (uint32_t i = 0; paths != nullptr && i < pathCount; ++i)
        if (paths[i] != nullptr)
            folders.emplace_back(paths[i]);
    int32_t listed = kWpNothingToPost;
    std::vector<WpEntry> entries = WpListEntries(folders, listed);
    if (listed != kWpPosted)
        return listed;
    if (url != nullptr && url[0] != '\0') {
        WpSite site;
        // urlLength, when given, limits how far the text is read, so url then needs no terminator
        // within that length.
        site.url = urlLength != nullptr ? std::string(url, strnlen(url, *urlLength)) : std::string(url);
        const std::atomic<bool> never{false};
        return WpUpload(site, entries, never, nullptr).code;
    }
    // The wizard gets the folders, not the entries; the listing above only made sure that they
    // exist.
    if (IWpWizard* wizard = InstalledWizard())
        return wizard->Run(owner, folders);
    return kWpNoSite;
}

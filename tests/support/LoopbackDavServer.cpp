/*
 * Runs a small HTTP server on the loopback interface that records requests and keeps uploaded
 * files in memory. One thread accepts connections and serves them one after another, so a second
 * client waits until the first connection ends. ServeConnection cuts requests out of the byte
 * stream, and Answer records each and picks its status. The test's thread changes settings and
 * reads copies of the results under m_lock, which Answer also holds.
 */
#include "tests/support/LoopbackDavServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vireon::test {
namespace {

std::string Base64(const std::string& text)
{
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const uint32_t v = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8) | uint8_t(text[i + 2]);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    // One or two bytes may be left over; they are padded with zero bits and '='. "Hi" becomes
    // "SGk=".
    if (i + 1 == text.size()) {
        const uint32_t v = uint8_t(text[i]) << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const uint32_t v = (uint8_t(text[i]) << 16) | (uint8_t(text[i + 1]) << 8);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

// Waits up to 100 ms for data; false when the peer closed or the wait timed out while
// stopping.
bool ReadSome(int fd, std::string& buffer, const std::atomic<bool>& stop)
{
    // Up to 100 polls of 100 ms, so about ten seconds of silence end the wait. The short slices
    // let a stop be noticed quickly.
    for (int waited = 0; waited < 100; ++waited) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (stop.load())
            return false;
        if (ready <= 0)
            continue;
        char chunk[8192];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
    return false;
}

std::string HeaderValue(const std::string& head, const char* name)
{
    // The leading line break ties the name to the start of a line, so "Length" does not match
    // inside "Content-Length".
    const std::string key = std::string("\r\n") + name + ":";
    std::string lower = head;
    std::string lowerKey = key;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lowerKey)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find(lowerKey);
    if (at == std::string::npos)
        return {};
    size_t start = at + key.size();
    while (start < head.size() && head[start] == ' ')
        ++start;
    const size_t end = head.find("\r\n", start);
    // Cut from the original text, not the lowered copy, because values such as Base64 logins
    // depend on case. Lowering keeps the length, so positions agree.
    return head.substr(start, end - start);
}

} // namespace

CLoopbackDavServer::CLoopbackDavServer()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname reads it back after bind, for Url.
    address.sin_port = 0;
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listen, 8);
    socklen_t length = sizeof address;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, since Serve uses the listening socket at once.
    m_thread = std::thread([this] { Serve(); });
}

CLoopbackDavServer::~CLoopbackDavServer()
{
    Stop();
}

void CLoopbackDavServer::Stop()
{
    // Held through the join, so a second caller returns only once the server has stopped.
    std::lock_guard guard(m_stopLock);
    if (m_bStopped)
        return;
    m_bStopped = true;
    m_bStop = true;
    // Joined before the close, so that Serve does not poll a closed descriptor.
    m_thread.join();
    close(m_listen);
}

void CLoopbackDavServer::KeepFolders()
{
    std::lock_guard guard(m_lock);
    m_bKeepFolders = true;
    // Only the root exists at first; a PUT or MKCOL below any other folder needs that folder made
    // before.
    m_folders = {"/"};
}

void CLoopbackDavServer::CloseMidBody(const std::string& pathPart)
{
    std::lock_guard guard(m_lock);
    m_closeMidBody = pathPart;
}

std::string CLoopbackDavServer::Url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void CLoopbackDavServer::SetRule(Rule rule)
{
    std::lock_guard guard(m_lock);
    m_rule = std::move(rule);
}

void CLoopbackDavServer::RequireLogin(const std::string& user, const std::string& password)
{
    std::lock_guard guard(m_lock);
    m_expectedAuthorization = "Basic " + Base64(user + ":" + password);
}

std::vector<CLoopbackDavServer::Request> CLoopbackDavServer::Requests() const
{
    std::lock_guard guard(m_lock);
    return m_requests;
}

std::map<std::string, std::string> CLoopbackDavServer::Files() const
{
    std::lock_guard guard(m_lock);
    return m_files;
}

void CLoopbackDavServer::Serve()
{
    while (!m_bStop.load()) {
        pollfd p{m_listen, POLLIN, 0};
        // The time-out makes the loop look at m_bStop again even when nobody connects.
        if (poll(&p, 1, 50) <= 0)
            continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ServeConnection(fd, ++m_nConnections);
        close(fd);
    }
}

int CLoopbackDavServer::Answer(const Request& request, const std::string& body)
{
    std::lock_guard guard(m_lock);
    // Recorded before any check, so refused requests show up in Requests() as well.
    m_requests.push_back(request);
    if (!m_expectedAuthorization.empty() && request.authorization != m_expectedAuthorization)
        return 401;
    // A non-zero status from the rule is final and nothing is stored; 0 falls through to the
    // normal handling. The rule runs with m_lock held.
    if (m_rule)
        if (const int status = m_rule(request))
            return status;
    if (m_bKeepFolders && (request.method == "PUT" || request.method == "MKCOL")) {
        std::string path = request.path;
        // Folders are kept with a trailing slash and files without one, so both spellings of a
        // MKCOL path name the same folder.
        if (request.method == "MKCOL" && path.size() > 1 && path.back() != '/')
            path += '/';
        const auto known = [this](const std::string& folder) {
            return std::find(m_folders.begin(), m_folders.end(), folder) != m_folders.end();
        };
        const std::string trimmed = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
        // For "/a/b.txt" as for "/a/b/" the parent is "/a/".
        const std::string parent = trimmed.substr(0, trimmed.rfind('/') + 1);
        if (request.method == "MKCOL" && (known(path) || m_files.count(trimmed)))
            return 405;
        // A missing parent gives 409, while a target that already exists as a folder, or for MKCOL
        // as a file, gives 405.
        if (!known(parent))
            return 409;
        if (request.method == "PUT" && known(path + "/"))
            return 405;
        if (request.method == "MKCOL") {
            m_folders.push_back(path);
            return 201;
        }
    }
    if (request.method == "PUT") {
        // Looked up before the assignment, which would create the entry: a new file answers 201, a
        // replaced one 204.
        const bool existed = m_files.count(request.path) != 0;
        m_files[request.path] = body;
        return existed ? 204 : 201;
    }
    if (request.method == "MKCOL")
        return 201;
    return 405;
}

void CLoopbackDavServer::ServeConnection(int fd, int connection)
{
    std::string buffer;
    // Bounded: a test's post sends few requests.
    for (int served = 0; served < 1000 && !m_bStop.load(); ++served) {
        size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!ReadSome(fd, buffer, m_bStop))
                return;
        // Keeps the last header's line break, which HeaderValue looks for as the end of the value.
        // Bytes after the blank line stay in the buffer as the start of the body.
        const std::string head = buffer.substr(0, headEnd + 2);
        buffer.erase(0, headEnd + 4);
        Request request;
        request.connection = connection;
        const size_t space = head.find(' ');
        const size_t space2 = head.find(' ', space + 1);
        request.method = head.substr(0, space);
        // In "PUT /a/b HTTP/1.1" the spaces are at 3 and 8, so four characters from position 4
        // give "/a/b".
        request.path = head.substr(space + 1, space2 - space - 1);
        request.authorization = HeaderValue("\r\n" + head, "Authorization");
        const std::string lengthText = HeaderValue("\r\n" + head, "Content-Length");
        const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
        const std::string expect = HeaderValue("\r\n" + head, "Expect");
        // A client that sends this header may hold the body back until it gets the interim answer,
        // so it must go out before the body is read.
        if (strcasecmp(expect.c_str(), "100-continue") == 0) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            if (write(fd, kContinue, sizeof kContinue - 1) < 0)
                return;
        }
        std::string closeMidBody;
        {
            std::lock_guard guard(m_lock);
            closeMidBody = m_closeMidBody;
        }
        const bool closeHalfway = request.method == "PUT" && !closeMidBody.empty() &&
                                  request.path.find(closeMidBody) != std::string::npos;
        // With a length of 1000, a connection to be cut stops reading once at least 500 bytes are
        // there.
        while (buffer.size() < (closeHalfway ? length / 2 : length))
            if (!ReadSome(fd, buffer, m_bStop))
                return;
        // Returning without an answer makes Serve close the socket. Answer is skipped, so the
        // request is recorded here with the bytes received and no file is stored.
        if (closeHalfway) {
            std::lock_guard guard(m_lock);
            request.bodySize = buffer.size();
            m_requests.push_back(request);
            return;
        }
        const std::string body = buffer.substr(0, length);
        // Removes exactly this body; anything behind it belongs to the next request on the same
        // connection.
        buffer.erase(0, length);
        request.bodySize = length;
        const int status = Answer(request, body);
        // The zero Content-Length tells the client where the answer ends, so the connection can
        // stay open for more requests.
        const std::string answer = "HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Length: 0\r\n" +
                                   (status == 401 ? "WWW-Authenticate: Basic realm=\"test\"\r\n" : "") + "\r\n";
        if (write(fd, answer.data(), answer.size()) < 0)
            return;
        if (strcasecmp(HeaderValue("\r\n" + head, "Connection").c_str(), "close") == 0)
            return;
    }
}

} // namespace vireon::test

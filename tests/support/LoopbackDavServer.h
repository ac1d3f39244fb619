#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vireon::test {

// A small HTTP server on 127.0.0.1 for the web poster's tests: it takes PUT and MKCOL (and
// answers anything else 405), keeps what was put, and answers from a rule a test may replace.
// With credentials set it answers 401 to any request without that Basic login. Connections are
// kept alive, and "Expect: 100-continue" is answered at once. With folders kept (KeepFolders),
// a PUT or MKCOL whose parent folder is missing answers 409 and a MKCOL of an existing folder
// 405, as a WebDAV server does. One thread serves the connections one after another; its waits
// are bounded in count and time, and the server stops when the object dies or Stop is called.
class CLoopbackDavServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string authorization;
        size_t bodySize = 0;
        int connection = 0;  // the number of the connection it came on, from 1
    };
    // The status for a request; 0 keeps the server's own answer.
    using Rule = std::function<int(const Request&)>;

    CLoopbackDavServer();
    ~CLoopbackDavServer();
    CLoopbackDavServer(const CLoopbackDavServer&) = delete;
    CLoopbackDavServer& operator=(const CLoopbackDavServer&) = delete;

    // "http://127.0.0.1:<port>/".
    std::string Url() const;
    void SetRule(Rule rule);
    // Requires the Basic login user:password.
    void RequireLogin(const std::string& user, const std::string& password);

    // Keeps folders as a WebDAV server does: only "/" exists at first.
    void KeepFolders();
    // Closes the connection halfway through the body of a PUT whose path contains the text.
    void CloseMidBody(const std::string& pathPart);
    // Stops serving and closes every connection, as a server that is killed; callable from any
    // thread but the server's own, and more than once.
    void Stop();

    std::vector<Request> Requests() const;
    // The bodies put, by path.
    std::map<std::string, std::string> Files() const;
    int Connections() const { return m_nConnections.load(); }

private:
    void Serve();
    void ServeConnection(int fd, int connection);
    int Answer(const Request& request, const std::string& body);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnections{0};
    mutable std::mutex m_lock;
    Rule m_rule;
    std::string m_expectedAuthorization;
    std::vector<Request> m_requests;
    std::map<std::string, std::string> m_files;
    bool m_bKeepFolders = false;
    std::vector<std::string> m_folders;
    std::string m_closeMidBody;
    std::mutex m_stopLock;
    bool m_bStopped = false;
    std::thread m_thread;
};

} // namespace vireon::test

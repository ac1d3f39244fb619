#pragma once

#include <QtCore/QProcess>

#include <filesystem>
#include <string>

namespace vireon::test {

// An FTP server on 127.0.0.1 for the web poster's tests: tests/support/ftp_server.py (Debian's
// python3-pyftpdlib) run as a process, with one user who has full rights on the root folder.
// The constructor reads the port the server prints within 5 s, and fails the test with the
// server's error output when none comes. The process is ended by its id when the object goes.
class CLoopbackFtpServer {
public:
    // A file stored under the name refused (when not empty) is answered 550.
    CLoopbackFtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                       const std::string& refused = {});
    ~CLoopbackFtpServer();
    CLoopbackFtpServer(const CLoopbackFtpServer&) = delete;
    CLoopbackFtpServer& operator=(const CLoopbackFtpServer&) = delete;

    // "ftp://127.0.0.1:<port>/".
    std::string Url() const;
    int Port() const { return m_port; }
    const std::filesystem::path& Root() const { return m_root; }
    // Kills the server at once, as a crash would; callable from any thread.
    void Kill();

private:
    std::filesystem::path m_root;
    QProcess m_process;
    qint64 m_pid = 0;
    int m_port = 0;
};

} // namespace vireon::test

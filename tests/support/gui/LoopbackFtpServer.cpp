/*
 * Runs the server script as a child process and learns its port from the first line it prints.
 * Failures to start are reported as test failures and not thrown, so the object still exists, with
 * port 0 if no number came. The destructor kills the process and then waits for it to end.
 */
#include "tests/support/gui/LoopbackFtpServer.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <csignal>

namespace vireon::test {

CLoopbackFtpServer::CLoopbackFtpServer(const std::filesystem::path& root, const std::string& user,
                                       const std::string& password, const std::string& refused)
    : m_root(root)
{
    std::filesystem::create_directories(m_root);
    QStringList arguments{QStringLiteral(VIREON_FTP_SERVER_SCRIPT), QString::fromStdString(root.string()),
                          QString::fromStdString(user), QString::fromStdString(password)};
    if (!refused.empty())
        arguments << QString::fromStdString(refused);
    m_process.start(QStringLiteral(VIREON_SYSTEM_PYTHON), arguments);
    if (!m_process.waitForStarted(5000)) {
        ADD_FAILURE() << "The FTP server did not start: " << m_process.errorString().toStdString();
        return;
    }
    m_pid = m_process.processId();
    QByteArray line;
    // The line may arrive in pieces, so output is gathered until a newline, for at most 50 waits
    // of 100 ms.
    for (int waited = 0; waited < 50 && !line.contains('\n'); ++waited) {
        m_process.waitForReadyRead(100);
        line += m_process.readAllStandardOutput();
        if (m_process.state() != QProcess::Running)
            break;
    }
    m_port = line.trimmed().toInt();
    if (m_port <= 0)
        ADD_FAILURE() << "The FTP server gave no port: " << m_process.readAllStandardError().toStdString();
}

CLoopbackFtpServer::~CLoopbackFtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        Kill();
        m_process.waitForFinished(5000);
    }
}

std::string CLoopbackFtpServer::Url() const
{
    return "ftp://127.0.0.1:" + std::to_string(m_port) + "/";
}

void CLoopbackFtpServer::Kill()
{
    // An id of 0 must not get through, since kill would then signal the test's own process group.
    if (m_pid > 0)
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
}

} // namespace vireon::test

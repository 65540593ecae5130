/*
 * Runs the peer as a child process, with its mode in the child's environment and its answers read
 * as lines from its standard output. The destructor kills the child, so it does not outlive the
 * object.
 */
#include "PeerProcess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <csignal>

namespace wintest {

QString peerPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/tavrin_win_peer"); }

PeerProcess::PeerProcess(const QString& mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_WIN_PEER"), mode);
    m_process.setProcessEnvironment(env);
    m_process.start(peerPath(), {});
    m_process.waitForStarted(10000);
}

PeerProcess::~PeerProcess() { kill(); }

QString PeerProcess::readLine() {
    // Up to 100 waits of 100 ms, about ten seconds in all; after that the result may be empty.
    for (int i = 0; i < 100 && !m_process.canReadLine(); ++i) m_process.waitForReadyRead(100);
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

void PeerProcess::kill() {
    // A process that is not running has id 0, and kill with 0 would signal the test's own process
    // group.
    if (m_process.state() == QProcess::NotRunning) return;
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished(10000);
}

}  // namespace wintest

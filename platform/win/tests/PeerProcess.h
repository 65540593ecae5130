// Starts the test peer program with a mode and stops it by its process id.
#pragma once

#include <QProcess>
#include <QString>

namespace wintest {

QString peerPath();

class PeerProcess {
public:
    explicit PeerProcess(const QString& mode);
    ~PeerProcess();
    // The first line the peer printed, within a bounded wait.
    QString readLine();
    void kill();
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};

}  // namespace wintest

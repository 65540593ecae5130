// Helpers shared by the archive tests: files with known content and bounded runs of the
// Info-ZIP tools and Python.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>

namespace ziptest {

inline QByteArray randomBytes(qint64 n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b((n + 3) / 4 * 4, Qt::Uninitialized);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
    b.truncate(n);
    return b;
}

// Text-like content that deflates well, with some variety.
inline QByteArray textBytes(qint64 n, quint32 seed) {
    QRandomGenerator gen(seed);
    static const char* words[] = {"invoice ", "attachment ", "rule ", "folder ", "Tavrin ", "zip\n", "2026 "};
    QByteArray b;
    while (b.size() < n) b += words[gen.bounded(7)];
    b.truncate(n);
    return b;
}

inline void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

struct RunResult {
    int exitCode = -1;
    QByteArray out;
};

// Runs a program to its end (at most two minutes) and returns its exit code and output.
inline RunResult run(const QString& program, const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    RunResult r;
    if (!p.waitForStarted(30000)) return r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.out = p.readAll();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Runs a Python script with its arguments.
inline RunResult python(const QString& script, const QStringList& args) {
    return run(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
}

}  // namespace ziptest

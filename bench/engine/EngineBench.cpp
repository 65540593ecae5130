// A rule that saves every attachment and leaves links, run over a whole Maildir folder through
// the session objects, beside Debian's ripmime run over each message file and a plain copy of
// the folder.
//   tavrin_bench_engine <maildir folder> [--no-read-ahead]
// Make the folder with bench/make-corpus.py (2,000 messages of three attachments by default).
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "common/control/HandOverFile.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/mailstore/IoStats.h"
#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Profile.h"
#include "platform/mailstore/ReadAhead.h"

namespace {

QStringList MessageFiles(const QString& folder) {
    QStringList files;
    for (const char* sub : {"cur", "new"}) {
        QDirIterator it(folder + QLatin1Char('/') + QLatin1String(sub), QDir::Files);
        while (it.hasNext()) files.append(it.next());
    }
    return files;
}

qint64 Bytes(const QStringList& files) {
    qint64 total = 0;
    for (const QString& f : files) total += QFileInfo(f).size();
    return total;
}

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }
double Seconds(qint64 ns) { return double(ns) / 1e9; }

// The CPU time of the calling thread alone, user and system: unlike the wall time, it leaves out
// waits for the disk and for the read-ahead, and the other work of a shared machine.
double ThreadCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const struct timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// This process's peak resident memory; the copy and ripmime run in children, which it leaves out.
double PeakResidentMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (app.arguments().size() < 2) {
        err << "usage: tavrin_bench_engine <maildir folder> [--no-read-ahead]\n";
        return 2;
    }
    if (app.arguments().contains(QStringLiteral("--no-read-ahead")))
        platform::mailstore::setDefaultReadAheadLimits({.messages = 0});
    const QString corpus = QDir(app.arguments()[1]).absolutePath();
    const QStringList files = MessageFiles(corpus);
    const double mb = double(Bytes(files)) / 1e6;
    QTemporaryDir scratch;
    qputenv("TAVRIN_CONFIG_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QDir().mkpath(scratch.filePath(QStringLiteral("config")));

    // The copy is also the store the rule runs over, so the corpus itself stays as it was.
    const QString store = scratch.filePath(QStringLiteral("store"));
    QDir().mkpath(store);
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"), corpus, store + QStringLiteral("/Inbox")}) != 0) {
        err << "cp failed\n";
        return 1;
    }
    // Real mail is on disk before a rule runs over it: the copy counts once it is durable too.
    ::sync();
    const double copySeconds = Seconds(timer);

    double ripmimeSeconds = -1;
    if (!QStandardPaths::findExecutable(QStringLiteral("ripmime")).isEmpty()) {
        const QString ripOut = scratch.filePath(QStringLiteral("ripmime"));
        QDir().mkpath(ripOut);
        timer.restart();
        int n = 0;
        for (const QString& f : files) {
            const QString dir = ripOut + QLatin1Char('/') + QString::number(n++);
            QProcess::execute(QStringLiteral("ripmime"),
                              {QStringLiteral("-i"), f, QStringLiteral("-d"), dir});
        }
        ripmimeSeconds = Seconds(timer);
    }

    platform::mailstore::Profile profile;
    profile.name = QStringLiteral("Bench");
    profile.stores.append({.displayName = QStringLiteral("Bench"), .rootPath = store, .isDefault = true});
    QString error;
    if (!profile.save(platform::mailstore::Profile::defaultPath(), &error)) {
        err << "profile: " << error << "\n";
        return 1;
    }
    const QString storeId =
        platform::mailstore::Store::open(profile.stores.front(), platform::mailstore::Profile::defaultPath())
            ->entryId();

    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Bench");
    rule.targetPage.targetFolder = scratch.filePath(QStringLiteral("saved"));
    QDir().mkpath(rule.targetPage.targetFolder);
    rule.actionPage.deleteAttachments = 1;
    rule.actionPage.leaveShortcut = 1;
    ST_RUN_OPTIONS options;
    options.messageScope = 0;
    options.ignoreProcessed = 0;
    COutlookMailProcessor processor;
    processor.rule = &rule;
    processor.runContext->runOptions = &options;
    COrbanelOutlookFile session;
    session.processor = &processor;
    if (!session.Logon(error) || !session.OpenStore(storeId)) {
        err << "logon: " << error << "\n";
        return 1;
    }
    QString folderId;
    platform::com::DispatchRef folder;
    session.OpenFolder(QStringLiteral("Inbox\\"), folder, QString(), folderId);
    if (folder.isNull()) {
        err << "the folder did not open\n";
        return 1;
    }
    processor.SetLocation(QStringLiteral("Bench\\Inbox"), folderId, storeId);
    platform::mailstore::resetIoStats();
    timer.restart();
    const double cpuBefore = ThreadCpuSeconds();
    COrbanelOutlookFile::ProcessFolder(&session, folder, nullptr, nullptr);
    const double ruleSeconds = Seconds(timer);
    const double ruleCpuSeconds = ThreadCpuSeconds() - cpuBefore;
    // Taken before the listing below, which holds every saved file's name at once.
    const double peakMegabytes = PeakResidentMegabytes();
    session.Logoff();
    const platform::mailstore::IoStats io = platform::mailstore::ioStats();

    const int saved = int(QDir(rule.targetPage.targetFolder).entryList(QDir::Files).size());
    out << "messages: " << files.size() << "\n";
    out << "message bytes: " << mb << " MB\n";
    out << "files saved: " << saved << "\n";
    out << "rule (save and link): " << ruleSeconds << " s (" << files.size() / ruleSeconds << " messages/s, "
        << mb / ruleSeconds << " MB/s)\n";
    out << "  parse: " << Seconds(io.parseNs) << " s, decode: " << Seconds(io.decodeNs)
        << " s, save: " << Seconds(io.saveNs) << " s, rewrite: " << Seconds(io.rewriteNs)
        << " s, commits (their syncs included): " << Seconds(io.commitNs)
        << " s, waiting for read-ahead: " << Seconds(io.waitNs) << " s, other: "
        << ruleSeconds -
               Seconds(io.parseNs + io.decodeNs + io.saveNs + io.rewriteNs + io.commitNs + io.waitNs)
        << " s\n";
    out << "  syncs, on every thread: " << Seconds(io.syncNs) << " s\n";
    out << "  CPU time of the rule's thread: " << ruleCpuSeconds << " s\n";
    out << "  read ahead on worker threads: " << Seconds(io.aheadNs)
        << " s; message reads per message: " << double(io.messageReads) / files.size() << "\n";
    out << "  syncs per message: " << double(io.fileSyncs + io.folderSyncs) / files.size() << " ("
        << double(io.fileSyncs) / files.size() << " of files, " << double(io.folderSyncs) / files.size()
        << " of folders)\n";
    if (ripmimeSeconds >= 0)
        out << "ripmime per message: " << ripmimeSeconds << " s (" << files.size() / ripmimeSeconds
            << " messages/s, " << mb / ripmimeSeconds << " MB/s; rule is " << ripmimeSeconds / ruleSeconds
            << " times as fast)\n";
    out << "peak resident memory: " << peakMegabytes << " MB\n";
    out << "cp -r: " << copySeconds << " s (" << mb / copySeconds << " MB/s; rule takes "
        << ruleSeconds / copySeconds << " times as long)\n";
    out << "ratios: rule / ripmime throughput "
        << (ripmimeSeconds >= 0 ? QString::number(ripmimeSeconds / ruleSeconds, 'f', 2)
                                : QStringLiteral("n/a (ripmime not installed: apt-get install ripmime)"))
        << ", rule / cp -r time " << QString::number(ruleSeconds / copySeconds, 'f', 2) << "\n";
    return 0;
}

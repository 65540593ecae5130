// Reads a Maildir folder the way a rule run does: every header, every attachment list, and
// every attachment saved to disk; beside it, the time to read the same files once.
//   tavrin_bench_mailstore <maildir folder> [output folder]
// Make the folder with bench/make-corpus.py (2,000 messages of three attachments by default).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include "platform/mailstore/MailStore.h"

using namespace platform::mailstore;

int main(int argc, char** argv) {
    // Exit codes: 2 for a missing folder argument, 1 when the mail store raises a MailError, 0
    // once the figures are printed.
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().size() < 2) {
        QTextStream(stderr) << "usage: tavrin_bench_mailstore <maildir folder> [output folder]\n";
        return 2;
    }
    const QString folderPath = QDir(app.arguments()[1]).absolutePath();
    // Qt deletes this folder when main returns, so the saved attachments stay on disk only if a
    // second argument names an output folder.
    QTemporaryDir scratch;
    const QString target = app.arguments().size() > 2 ? app.arguments()[2] : scratch.path();
    QDir().mkpath(target);

    // Baseline: the bytes of every message file, read once.
    qint64 fileBytes = 0;
    int files = 0;
    QElapsedTimer timer;
    timer.start();
    // Maildir keeps deliveries still in progress in "tmp", so only the two folders with finished
    // messages are read.
    for (const char* sub : {"cur", "new"}) {
        QDirIterator it(folderPath + QLatin1Char('/') + QLatin1String(sub), QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            // A file that cannot be opened adds no bytes, and the MB figures below all rest on
            // this sum.
            if (!f.open(QIODevice::ReadOnly)) continue;
            fileBytes += f.readAll().size();
            ++files;
        }
    }
    const double readSeconds = double(timer.nsecsElapsed()) / 1e9;

    // The figures are printed at the end of this block, so a MailError on any message ends the run
    // without partial results.
    try {
        auto store = Store::open({.displayName = QStringLiteral("Bench"), .rootPath = folderPath});
        auto folder = store->rootFolder();
        timer.restart();
        const QStringList names = folder->messageNames();
        const double listSeconds = double(timer.nsecsElapsed()) / 1e9;

        // headerChars adds up the lengths of everything read and is printed as the checksum. That
        // keeps the results in use, and a changed sum over the same folder shows that the reads
        // returned something else.
        qint64 headerChars = 0, attachments = 0, savedBytes = 0;
        double headerSeconds = 0, saveSeconds = 0;
        int n = 0;
        timer.restart();
        for (const QString& unique : names) {
            // This second clock splits each message into a reading part and a saving part, while
            // the outer timer runs on over the whole loop for the total.
            QElapsedTimer step;
            step.start();
            auto message = folder->openMessage(unique);
            headerChars += message->subject().size() + message->senderName().size() +
                           message->senderAddress().size() + message->rawHeaders().size();
            headerChars += message->receivedTime().isValid() ? 1 : 0;
            for (const Recipient& r : message->recipients()) headerChars += r.name.size() + r.address.size();
            const int count = message->attachmentCount();
            for (int i = 0; i < count; ++i) {
                auto a = message->attachment(i);
                headerChars += a->fileName().size() + a->type();
                // The saved bytes are the sizes the attachments report during the reading part,
                // not sizes measured on disk afterwards.
                savedBytes += a->size();
            }
            headerSeconds += double(step.nsecsElapsed()) / 1e9;
            step.restart();
            for (int i = 0; i < count; ++i) {
                // The mail's own names never choose the folder the files go to.
                const QString name =
                    message->attachment(i)->fileName().replace(QLatin1Char('/'), QLatin1Char('_'));
                // Message number and attachment index, both from 0, keep equal names apart:
                // "a/b.pdf" as the second attachment of the thirteenth message becomes
                // "12-1-a_b.pdf".
                message->attachment(i)->saveAsFile(
                    QStringLiteral("%1/%2-%3-%4").arg(target).arg(n).arg(i).arg(name));
            }
            saveSeconds += double(step.nsecsElapsed()) / 1e9;
            attachments += count;
            ++n;
        }
        const double totalSeconds = double(timer.nsecsElapsed()) / 1e9;
        // Megabytes here are 1,000,000 bytes. Opening and total rates use the full message size,
        // so they compare directly with the baseline; the save rate uses the attachment sizes.
        const double mb = double(fileBytes) / 1e6;
        out << "messages: " << n << "\n";
        out << "attachments: " << attachments << "\n";
        out << "message bytes: " << mb << " MB\n";
        out << "attachment bytes saved: " << double(savedBytes) / 1e6 << " MB\n";
        out << "read files once: " << readSeconds << " s (" << mb / readSeconds << " MB/s)\n";
        out << "list folder: " << listSeconds << " s\n";
        out << "open, headers and attachment lists: " << headerSeconds << " s (" << n / headerSeconds
            << " messages/s, " << mb / headerSeconds << " MB/s)\n";
        out << "save every attachment: " << saveSeconds << " s (" << double(savedBytes) / 1e6 / saveSeconds
            << " MB/s)\n";
        out << "total: " << totalSeconds << " s (" << n / totalSeconds << " messages/s, " << mb / totalSeconds
            << " MB/s)\n";
        out << "checksum: " << headerChars << "\n";
    } catch (const MailError& e) {
        QTextStream(stderr) << "tavrin_bench_mailstore: " << e.message() << "\n";
        return 1;
    }
    return 0;
}

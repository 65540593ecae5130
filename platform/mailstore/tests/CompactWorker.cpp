// Compacts a store in a process of its own, for the tests of a compaction that is killed:
//   CompactWorker <store root> <k>
//       compacts the store, killing itself with SIGKILL before its k-th removal (0-based;
//       -1: never); prints the messages expunged and the temporaries removed.
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "platform/mailstore/Compaction.h"

using namespace platform::mailstore;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return 2;
    const int killAt = args[2].toInt();
    int steps = 0;
    try {
        auto store = Store::open({.displayName = QStringLiteral("Personal Folders"), .rootPath = args[1]});
        const CompactionResult result = compactStore(*store, [&](const CompactionStep&) {
            if (steps++ == killAt) std::raise(SIGKILL);
            return true;
        });
        QTextStream(stdout) << result.messagesExpunged << " " << result.temporariesRemoved << "\n";
    } catch (const MailError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}

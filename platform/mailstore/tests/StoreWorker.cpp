// A second program on the same store, for the tests of concurrent access and of crashes:
//   StoreWorker mark <store root> <property name> <rounds>
//       every round sets the named property on every Inbox message to the round number,
//       reopening and retrying a message whose save conflicts; prints the conflicts seen.
//   StoreWorker churn <store root> <file>
//       adds the file to every Inbox message and removes it again, forever (until killed).
#include <QCoreApplication>
#include <QTextStream>

#include "platform/mailstore/MailStore.h"

using namespace platform::mailstore;

namespace {
const QString Guid = QStringLiteral("{00020329-0000-0000-C000-000000000046}");

std::shared_ptr<Folder> inbox(const QString& root) {
    auto store = Store::open({.displayName = QStringLiteral("Personal Folders"), .rootPath = root});
    return store->folderByNames({QStringLiteral("Inbox")});
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    try {
        auto folder = inbox(args[2]);
        if (!folder) return 3;
        if (args[1] == QLatin1String("mark") && args.size() == 5) {
            int conflicts = 0;
            const int rounds = args[4].toInt();
            for (int round = 0; round < rounds; ++round) {
                for (const QString& unique : folder->messageNames()) {
                    for (;;) {
                        auto message = folder->openMessage(unique);
                        message->setNamedProperty(Guid, args[3], QString::number(round));
                        try {
                            message->save();
                            break;
                        } catch (const MailError& e) {
                            if (e.code() != MailError::Code::Conflict) throw;
                            ++conflicts;
                        }
                    }
                }
            }
            QTextStream(stdout) << conflicts << "\n";
            return 0;
        }
        if (args[1] == QLatin1String("churn")) {
            QTextStream(stdout) << "started" << Qt::endl;
            for (;;) {
                for (const QString& unique : folder->messageNames()) {
                    auto message = folder->openMessage(unique);
                    if (message->attachmentCount() > 1)
                        message->removeAttachment(message->attachmentCount() - 1);
                    else
                        message->addAttachmentByValue(args[3], {});
                    message->setNamedProperty(Guid, QStringLiteral("Churn"),
                                              QString::number(message->attachmentCount()));
                    message->save();
                }
            }
        }
    } catch (const MailError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 2;
}

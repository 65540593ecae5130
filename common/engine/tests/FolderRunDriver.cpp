// A folder run in a program of its own, for the kill tests: a rule that saves every attachment
// into the target folder and leaves links, run over the Inbox of the default profile's default
// store as the run-now worker runs it. Prints "started", then the path of every sync the store
// makes as it makes it (so a test can kill it at a chosen point), then "done".
//   FolderRunDriver <target folder>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include "common/control/HandOverFile.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Profile.h"

namespace {
void say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    // Unbuffered: the line is out before the next step, whatever kills the program then.
    if (::write(STDOUT_FILENO, out.constData(), size_t(out.size())) < 0) ::_exit(4);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) return 2;
    QString error;
    const auto profile =
        platform::mailstore::Profile::load(platform::mailstore::Profile::defaultPath(), &error);
    if (!profile || profile->stores.isEmpty()) return 3;
    const QString storeId =
        platform::mailstore::Store::open(profile->stores.front(), platform::mailstore::Profile::defaultPath())
            ->entryId();

    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Kill");
    rule.targetPage.targetFolder = app.arguments()[1];
    rule.actionPage.deleteAttachments = 1;
    rule.actionPage.leaveShortcut = 1;
    rule.actionPage.flagColour = 8;
    ST_RUN_OPTIONS options;
    options.messageScope = 0;
    options.ignoreProcessed = 0;
    COutlookMailProcessor processor;
    processor.rule = &rule;
    processor.runContext->runOptions = &options;
    COrbanelOutlookFile session;
    session.processor = &processor;
    if (!session.Logon(error) || !session.OpenStore(storeId)) return 5;
    QString folderId;
    platform::com::DispatchRef folder;
    session.OpenFolder(QStringLiteral("Inbox\\"), folder, QString(), folderId);
    if (folder.isNull()) return 6;
    processor.SetLocation(QStringLiteral("Personal Folders\\Inbox"), folderId, storeId);
    platform::mailstore::detail::setSyncObserver([](const QString& path) { say(QFile::encodeName(path)); });
    say("started");
    COrbanelOutlookFile::ProcessFolder(&session, folder, nullptr, nullptr);
    session.Logoff();
    say("done");
    return 0;
}

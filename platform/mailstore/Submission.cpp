/*
 * Marks a message as submitted by a small file named after it under the outbox's
 * .tavrin/submitted; only the presence of that file counts, not its content.
 */
#include "platform/mailstore/Submission.h"

#include <QDir>
#include <QFileInfo>

#include "platform/mailstore/Fs_p.h"

namespace platform::mailstore {
namespace {

QString recordPath(const Folder& outbox, const QString& uniqueName) {
    return outbox.directory() + QStringLiteral("/.tavrin/submitted/") + uniqueName;
}

}  // namespace

std::shared_ptr<Message> SubmitCopy(Message& message, Folder& outbox) {
    // The copy gets a unique name of its own, which the callback receives; the record must carry
    // that one.
    return message.copyTo(outbox, [&](const QString& unique) {
        const QString path = recordPath(outbox, unique);
        if (!QDir().mkpath(QFileInfo(path).path()))
            throw MailError(MailError::Code::Io, QStringLiteral("Cannot make the folder of %1").arg(path));
        fs::writeAtomically(path, QByteArrayLiteral("submitted\n"));
    });
}

// A name with a slash would lead out of the record folder, so it counts as not submitted.
bool IsSubmitted(const Folder& outbox, const QString& uniqueName) {
    return !uniqueName.contains(QLatin1Char('/')) && QFileInfo(recordPath(outbox, uniqueName)).isFile();
}

void ClearSubmitted(const Folder& outbox, const QString& uniqueName) {
    fs::removeFile(recordPath(outbox, uniqueName));
}

}  // namespace platform::mailstore

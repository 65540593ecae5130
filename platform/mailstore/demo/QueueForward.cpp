/*
 * Queues a forward of one mail from a folder of the profile's default store. The chosen mail is
 * copied into Drafts, given its new subject and saved there, and that draft is then copied into
 * Outbox with a submit record. Failures raised as MailError end as a message on err and the result
 * 1.
 */
#include "platform/mailstore/demo/QueueForward.h"

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Submission.h"

using namespace platform::mailstore;

namespace {

// The suite's record of a description it attached.
constexpr std::uint32_t kRecordedDescription = 0x6100001F;

// True as soon as one attachment is a link or has the recorded description, even an empty one,
// since only the property's presence is tested.
bool holdsRecordedParts(const Message& message) {
    for (int i = 0; i < message.attachmentCount(); ++i) {
        const auto attachment = message.attachment(i);
        if (attachment->isLink() || attachment->property(kRecordedDescription)) return true;
    }
    return false;
}

std::shared_ptr<Folder> folderMadeWhenMissing(Store& store, const QString& name) {
    if (auto folder = store.folderByNames({name})) return folder;
    return store.rootFolder()->addChild(name, QStringLiteral("IPF.Note"));
}

}  // namespace

int QueueForward(const QString& profilePath, const QString& folderPath, QTextStream& out, QTextStream& err) {
    QString error;
    const auto profile = Profile::load(profilePath, &error);
    if (!profile) {
        err << "TavrinDemoStore: " << error << "\n";
        return 1;
    }
    try {
        const ProfileStore* info = nullptr;
        // Should several stores be marked as default, the last one wins.
        for (const ProfileStore& candidate : profile->stores)
            if (candidate.isDefault) info = &candidate;
        if (!info)
            throw MailError(MailError::Code::NotFound, QStringLiteral("The profile has no default store"));
        const auto store = Store::open(*info, profilePath);
        // "Inbox\Projekte Nordvik" becomes two names; an empty path gives none and so means the
        // root folder.
        const auto folder = store->folderByNames(folderPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts));
        if (!folder)
            throw MailError(MailError::Code::NotFound, QStringLiteral("No folder %1").arg(folderPath));
        std::shared_ptr<Message> chosen;
        const QStringList names = folder->messageNames();
        // Goes from the last name to the first. The first mail that opens is the fallback, and one
        // with recorded parts replaces it and ends the search.
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            auto message = folder->openMessage(*it);
            if (!message) continue;
            if (!chosen) chosen = message;
            if (holdsRecordedParts(*message)) {
                chosen = message;
                break;
            }
        }
        if (!chosen)
            throw MailError(MailError::Code::NotFound, QStringLiteral("%1 holds no mail").arg(folderPath));
        // The draft is complete before it is submitted, so nothing changes it once queued.
        auto draft = chosen->copyTo(*folderMadeWhenMissing(*store, QStringLiteral("Drafts")));
        const QString subject = QStringLiteral("FW: ") + chosen->subject();
        draft->setSubject(subject);
        draft->setUnread(false);
        draft->save();
        // The draft itself stays in Drafts, as this makes a second copy.
        SubmitCopy(*draft, *folderMadeWhenMissing(*store, QStringLiteral("Outbox")));
        out << "Queued for sending: " << subject << "\n";
        return 0;
    } catch (const MailError& e) {
        err << "TavrinDemoStore: " << e.message() << "\n";
        return 1;
    }
}

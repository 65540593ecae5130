// Any bytes as a message file: opening it, reading its headers and attachments, removing one,
// linking a file and saving must never crash.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "platform/mailstore/MailStore.h"

using namespace platform::mailstore;

// Feeds one input through delivery, reading, editing, saving and reopening in a store that lasts
// for the whole process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    // Declared after `dir`, so it is destroyed first, while the directory still exists.
    static std::shared_ptr<Folder> folder = [] {
        auto store = Store::open(
            {.displayName = QStringLiteral("Fuzz"), .rootPath = dir.path() + QStringLiteral("/store")});
        return store->rootFolder();
    }();
    // Takes away what earlier inputs left, so messages do not pile up and a result does not depend
    // on the inputs before it.
    for (const char* sub : {"/cur", "/new"}) {
        QDir box(folder->directory() + QLatin1String(sub));
        for (const QString& name : box.entryList(QDir::Files)) box.remove(name);
    }
    // A MailError is an accepted answer to bad bytes; an exception of another type would escape
    // and end the run.
    try {
        auto message = folder->addMessage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        message->subject();
        message->senderName();
        message->receivedTime();
        message->recipients();
        message->property(tags::DisplayTo);
        for (int i = 0; i < message->attachmentCount(); ++i) {
            auto a = message->attachment(i);
            a->contents();
            a->displayName();
            a->property(tags::AttachContentId);
        }
        // Index 0 needs at least one attachment, and an input may have none.
        if (message->attachmentCount() > 0) message->removeAttachment(0);
        message->addAttachmentByReference(QStringLiteral("/saved/file.pdf"), QStringLiteral("file.pdf"));
        message->save();
        // Reads the message again by name, so the parser also meets what save() wrote.
        folder->openMessage(message->uniqueName())->attachmentCount();
    } catch (const MailError&) {
    }
    return 0;
}

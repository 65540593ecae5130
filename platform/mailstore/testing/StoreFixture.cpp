/*
 * Turns message descriptions into Maildir files and opens them through the real store. The
 * constructor opens the stores, saves the profile, then makes the folders and their messages;
 * addMessage() can add more later. buildMessage() produces the MIME text with GMime, addMessage()
 * writes it to the folder and then adds links, flags and named properties through the Message
 * object. Lookups take the store's display name off the front of a path and hand the remaining
 * names to that store.
 */
#include "platform/mailstore/testing/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include "platform/mailstore/Fs_p.h"
#include "platform/mailstore/Mime_p.h"

namespace platform::mailstore::testing {

namespace {
// Text that does not parse as an address list is skipped without an error. Appending takes
// references to the single addresses, so the parsed list itself can be released.
void addAddresses(InternetAddressList* target, const QStringList& texts) {
    for (const QString& text : texts) {
        InternetAddressList* parsed = internet_address_list_parse(nullptr, text.toUtf8().constData());
        if (!parsed) continue;
        internet_address_list_append(target, parsed);
        g_object_unref(parsed);
    }
}

// Goes through whole UTC seconds, so milliseconds are dropped, and gives the same moment in the
// local time zone. The caller must unref the result.
GDateTime* toGDateTime(const QDateTime& when) {
    GDateTime* utc = g_date_time_new_from_unix_utc(when.toSecsSinceEpoch());
    GDateTime* local = g_date_time_to_local(utc);
    g_date_time_unref(utc);
    return local;
}

// The text from GMime is allocated with GLib, so it is copied into the QByteArray before g_free().
QByteArray formatDate(const QDateTime& when) {
    GDateTime* date = toGDateTime(when);
    char* text = g_mime_utils_header_format_date(date);
    QByteArray out(text);
    g_free(text);
    g_date_time_unref(date);
    return out;
}

// Makes the part for the File, Inline and Forged kinds. The caller owns the returned reference and
// must unref it after adding the part to a multipart.
GMimeObject* leafPart(const FixtureAttachment& a) {
    GMimePart* part = mime::newFilePart(a.fileName, a.data);
    // A given type replaces the one newFilePart() chose. The new type object starts without the
    // file name, so the `name` parameter is set on it again.
    if (!a.contentType.isEmpty()) {
        GMimeContentType* type = g_mime_content_type_parse(nullptr, a.contentType.toUtf8().constData());
        if (!a.fileName.isEmpty())
            g_mime_content_type_set_parameter(type, "name", a.fileName.toUtf8().constData());
        g_mime_object_set_content_type(GMIME_OBJECT(part), type);
        g_object_unref(type);
    }
    if (!a.contentId.isEmpty())
        g_mime_object_set_content_id(GMIME_OBJECT(part), a.contentId.toUtf8().constData());
    if (a.kind == FixtureAttachment::Inline) g_mime_object_set_disposition(GMIME_OBJECT(part), "inline");
    if (a.kind == FixtureAttachment::Forged) {
        const QByteArray url = QUrl::fromLocalFile(a.linkPath).toEncoded();
        g_mime_object_set_header(GMIME_OBJECT(part), "X-Mozilla-External-Attachment-URL", url.constData(),
                                 nullptr);
        g_mime_object_set_header(GMIME_OBJECT(part), "X-Mozilla-Altered",
                                 "AttachmentDetached; date=\"Mon Jan 1 00:00:00 2024\"", nullptr);
    }
    return GMIME_OBJECT(part);
}

// Wraps a whole message as a message/rfc822 part; the caller owns the returned reference. Data
// given by the test must itself read as a message, since it is parsed before it is wrapped.
GMimeObject* embeddedPart(const FixtureAttachment& a, const QDateTime& received) {
    QByteArray inner = a.data;
    // "sample data" is the default of FixtureAttachment::data, so a test that sets no data gets
    // the small message too. If that default changes, this text must change with it.
    if (inner.isEmpty() || inner == "sample data") {
        FixtureMessage m;
        m.subject = QStringLiteral("Forwarded note");
        m.body = QStringLiteral("The original message.\n");
        // The inner message has no attachments, so this call back into buildMessage() goes no
        // deeper. It is dated a day before the outer one: 2024-03-01 09:00 gives 2024-02-29 09:00.
        inner = StoreFixture::buildMessage(m, received.addDays(-1));
    }
    GMimeMessage* message = mime::parseMessage(inner);
    GMimeMessagePart* part = g_mime_message_part_new_with_message("rfc822", message);
    // The part holds its own reference to the message, so the local one is released.
    g_object_unref(message);
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    if (!a.fileName.isEmpty()) {
        GMimeContentDisposition* disp = g_mime_object_get_content_disposition(GMIME_OBJECT(part));
        g_mime_content_disposition_set_parameter(disp, "filename", a.fileName.toUtf8().constData());
        g_mime_object_set_content_disposition(GMIME_OBJECT(part), disp);
    }
    return GMIME_OBJECT(part);
}

// Empty names are dropped, so an empty path gives an empty list and a trailing "\" changes
// nothing.
QStringList splitPath(const QString& path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }
}  // namespace

QByteArray StoreFixture::buildMessage(const FixtureMessage& m, const QDateTime& received) {
    // Raw bytes pass through untouched, even when they are not a readable message.
    if (!m.raw.isEmpty()) return m.raw;
    mime::ensureInitialised();
    GMimeMessage* message = g_mime_message_new(TRUE);
    // `top` is the same object as `message`, so there is one reference to release at the end, not
    // two.
    GMimeObject* top = GMIME_OBJECT(message);
    // The received time travels in the Received header, after the semicolon. The Date header is
    // set 30 seconds earlier, so a message received at 09:00:00 was sent at 08:59:30 and a test
    // can tell the two apart.
    const QByteArray date = formatDate(received);
    const QByteArray receivedLine =
        "from mx.example.com (mx.example.com [192.0.2.10]) by mail.example.org; " + date;
    g_mime_object_append_header(top, "Received", receivedLine.constData(), nullptr);
    g_mime_message_set_subject(message, m.subject.toUtf8().constData(), "utf-8");
    addAddresses(g_mime_message_get_from(message), {m.from});
    addAddresses(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO), m.to);
    addAddresses(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_CC), m.cc);
    GDateTime* sent = toGDateTime(received.addSecs(-30));
    g_mime_message_set_date(message, sent);
    g_date_time_unref(sent);
    const QByteArray id = fs::randomHexId(8).toLatin1() + "@example.com";
    g_mime_message_set_message_id(message, id.constData());

    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, m.body.toUtf8().constData());
    // From here `body` owns the outermost part built so far. Each wrapping below adds it to a new
    // multipart, which takes its own reference, releases the local one and makes the multipart the
    // new `body`.
    GMimeObject* body = GMIME_OBJECT(text);

    // Inline parts must sit beside the HTML that shows them, while the others go around the whole
    // body. The lists point into m.attachments, so they are good only while `m` lives.
    QList<const FixtureAttachment*> inlines, others;
    for (const FixtureAttachment& a : m.attachments) {
        if (a.kind == FixtureAttachment::Link) continue;  // made through the store afterwards
        (a.kind == FixtureAttachment::Inline ? inlines : others).append(&a);
    }
    // Gives related(alternative(plain, html), inline parts). The plain text comes before the HTML
    // because multipart/alternative puts the preferred form last.
    if (!inlines.isEmpty()) {
        GMimeMultipart* related = g_mime_multipart_new_with_subtype("related");
        GMimeTextPart* html = g_mime_text_part_new_with_subtype("html");
        // The body is escaped, so "<" in a test's text stays text. Each image names its part by
        // content id, so an Inline attachment needs one set for its reference to resolve.
        QString markup = QStringLiteral("<html><body><p>%1</p>").arg(m.body.toHtmlEscaped());
        for (const FixtureAttachment* a : inlines)
            markup += QStringLiteral("<img src=\"cid:%1\">").arg(a->contentId);
        markup += QStringLiteral("</body></html>\n");
        g_mime_text_part_set_text(html, markup.toUtf8().constData());
        GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
        g_mime_multipart_add(alternative, body);
        g_object_unref(body);
        g_mime_multipart_add(alternative, GMIME_OBJECT(html));
        g_object_unref(html);
        g_mime_multipart_add(related, GMIME_OBJECT(alternative));
        g_object_unref(alternative);
        for (const FixtureAttachment* a : inlines) {
            GMimeObject* part = leafPart(*a);
            g_mime_multipart_add(related, part);
            g_object_unref(part);
        }
        body = GMIME_OBJECT(related);
    }
    // Wraps whatever stands so far. With one inline logo and one file the result is
    // mixed(related(alternative(plain, html), logo), file); without inline parts the plain text is
    // the first child.
    if (!others.isEmpty()) {
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        for (const FixtureAttachment* a : others) {
            GMimeObject* part =
                a->kind == FixtureAttachment::Embedded ? embeddedPart(*a, received) : leafPart(*a);
            g_mime_multipart_add(mixed, part);
            g_object_unref(part);
        }
        body = GMIME_OBJECT(mixed);
    }
    g_mime_message_set_mime_part(message, body);
    g_object_unref(body);
    const QByteArray out = mime::serialize(top);
    g_object_unref(message);
    return out;
}

// `dir` is declared before `stores`, so the stores are released before the folder under them is
// deleted.
struct StoreFixture::Data {
    QTemporaryDir dir;
    QString profilePath;
    QString addressBook;
    std::vector<std::shared_ptr<Store>> stores;
    QHash<QString, int> counts;  // messages per folder path, for default times
    explicit Data(const QString& pattern) : dir(pattern) {}

    // Walks the path from the root and makes the folders that are missing; an empty path gives the
    // root itself. Names are compared exactly, including case.
    std::shared_ptr<Folder> ensureFolder(Store& store, const QString& path, const QString& folderClass) {
        std::shared_ptr<Folder> folder = store.rootFolder();
        const QStringList names = splitPath(path);
        for (int i = 0; i < names.size(); ++i) {
            std::shared_ptr<Folder> next;
            for (const auto& child : folder->children())
                if (child->name() == names[i]) next = child;
            // The class goes only to the last folder of the path, and only when it is made here.
            // If "Inbox\Projects" is listed before "Inbox", Inbox already exists as IPF.Note and
            // keeps that class.
            if (!next)
                next = folder->addChild(names[i],
                                        i == names.size() - 1 ? folderClass : QStringLiteral("IPF.Note"));
            folder = next;
        }
        return folder;
    }
};

StoreFixture::StoreFixture(const QList<FixtureStore>& stores, const QList<AddressEntry>& addressBook)
    : d(std::make_unique<Data>(Profile::configDir() + QStringLiteral("/fixture-XXXXXX"))) {
    // QTemporaryDir does not throw when it fails, so the result has to be asked for.
    if (!d->dir.isValid())
        throw MailError(MailError::Code::Io,
                        QStringLiteral("Cannot create the fixture folder in %1").arg(Profile::configDir()));
    d->profilePath = Profile::defaultPath();
    d->addressBook = d->dir.path() + QStringLiteral("/addressbook.txt");
    QByteArray book;
    // One entry per line: "Name <address>", or the bare address when there is no name.
    for (const AddressEntry& e : addressBook)
        book += (e.name.isEmpty() ? e.address : e.name + QStringLiteral(" <") + e.address + QLatin1Char('>'))
                    .toUtf8() +
                '\n';
    fs::writeAtomically(d->addressBook, book);

    Profile profile;
    profile.name = QStringLiteral("Tavrin");
    profile.addressBookPath = d->addressBook;
    // Store i of the description becomes folder "store1", "store2" and so on, and entry i of
    // d->stores. The loop that fills the folders relies on this matching order.
    for (int i = 0; i < stores.size(); ++i) {
        ProfileStore info;
        info.displayName = stores[i].displayName;
        info.rootPath = d->dir.path() + QStringLiteral("/store%1").arg(i + 1);
        info.isDefault = stores[i].isDefault;
        info.ownerName = stores[i].ownerName;
        profile.stores.append(info);
        d->stores.push_back(Store::open(info));
    }
    QString error;
    if (!profile.save(d->profilePath, &error)) throw MailError(MailError::Code::Io, error);
    for (int i = 0; i < stores.size(); ++i) {
        for (const FixtureFolder& f : stores[i].folders) {
            // Done before the messages so that an empty folder exists too and a new folder gets
            // its class; addMessage() would make it as IPF.Note.
            d->ensureFolder(*d->stores[size_t(i)], f.path, f.folderClass);
            // The path starts with the display name because addMessage() finds the store by it. An
            // empty f.path leaves a trailing "\", which splitPath() drops, so the messages land in
            // the root.
            for (const FixtureMessage& m : f.messages)
                addMessage(stores[i].displayName + QLatin1Char('\\') + f.path, m);
        }
    }
}

// The stores are let go first, and the temporary folder is deleted afterwards with `d`. The
// profile file lies outside that folder and so needs its own removal.
StoreFixture::~StoreFixture() {
    d->stores.clear();
    QFile::remove(d->profilePath);
}

QString StoreFixture::profilePath() const { return d->profilePath; }
QString StoreFixture::root() const { return d->dir.path(); }
QString StoreFixture::addressBookPath() const { return d->addressBook; }

// If two stores share a display name, the first one given is found.
std::shared_ptr<Store> StoreFixture::store(const QString& displayName) const {
    for (const auto& s : d->stores)
        if (s->displayName() == displayName) return s;
    return {};
}

QString StoreFixture::storeEntryId(const QString& displayName) const {
    auto s = store(displayName);
    return s ? s->entryId() : QString();
}

// "Personal Folders\Inbox\Projects" looks up the store "Personal Folders" and asks it for Inbox,
// then Projects. A path of just the store name passes an empty list of names.
std::shared_ptr<Folder> StoreFixture::folder(const QString& path) const {
    QStringList names = splitPath(path);
    if (names.isEmpty()) return {};
    auto s = store(names.takeFirst());
    return s ? s->folderByNames(names) : nullptr;
}

QString StoreFixture::folderEntryId(const QString& path) const {
    auto f = folder(path);
    return f ? f->entryId() : QString();
}

// Ids come in the order of messageNames(), so position i here is the message that
// message(folderPath, i) opens.
QStringList StoreFixture::messageEntryIds(const QString& folderPath) const {
    QStringList out;
    if (auto f = folder(folderPath))
        for (const QString& unique : f->messageNames()) out.append(f->messageEntryId(unique));
    return out;
}

std::shared_ptr<Message> StoreFixture::message(const QString& folderPath, int index) const {
    auto f = folder(folderPath);
    if (!f) return {};
    const QStringList names = f->messageNames();
    if (index < 0 || index >= names.size()) return {};
    return f->openMessage(names[index]);
}

QString StoreFixture::messageFile(const QString& folderPath, int index) const {
    auto m = message(folderPath, index);
    return m ? m->filePath() : QString();
}

// Writes the file first and then opens it as the store would, because links and recorded values
// need a Message to be set on. Throws NotFound when the path names no store of the fixture.
std::shared_ptr<Message> StoreFixture::addMessage(const QString& folderPath, const FixtureMessage& m) {
    QStringList names = splitPath(folderPath);
    auto s = names.isEmpty() ? nullptr : store(names.takeFirst());
    if (!s)
        throw MailError(MailError::Code::NotFound, QStringLiteral("No fixture store for %1").arg(folderPath));
    std::shared_ptr<Folder> folder =
        d->ensureFolder(*s, names.join(QLatin1Char('\\')), QStringLiteral("IPF.Note"));
    // The count starts at 0 and grows even for a message with its own received time. With defaults
    // the first message is at 09:00 and the third at 09:02. The key is the path as written, so
    // keep one spelling per folder.
    const int n = d->counts[folderPath]++;
    const QDateTime received =
        m.received.isValid() ? m.received : QDateTime(QDate(2024, 3, 1), QTime(9, 0)).addSecs(60 * n);
    const QString unique = fs::newUniqueName(received.toSecsSinceEpoch());
    // Maildir puts flags after ":2,", and "S" means seen. Raw messages get no flag, whatever
    // `read` says.
    const QString file = folder->directory() + QStringLiteral("/cur/") + unique + QStringLiteral(":2,") +
                         (m.read && m.raw.isEmpty() ? QStringLiteral("S") : QString());
    fs::writeAtomically(file, buildMessage(m, received), folder->directory() + QStringLiteral("/tmp"));
    // Raw messages return here, so links, flags and recorded values are not applied to them.
    if (!m.raw.isEmpty()) {
        try {
            return folder->openMessage(unique);
        } catch (const MailError& e) {
            // Only bytes that do not read as a message give null; other errors, such as a failing
            // disk, still reach the test.
            if (e.code() != MailError::Code::Invalid) throw;
            return {};  // a test of unreadable mail
        }
    }
    std::shared_ptr<Message> message = folder->openMessage(unique);
    for (const FixtureAttachment& a : m.attachments)
        if (a.kind == FixtureAttachment::Link) {
            // The link shows the display name, or the file name when none is given. The file name
            // is then recorded separately, as it may differ from both the shown name and the saved
            // path.
            auto link = message->addAttachmentByReference(
                a.linkPath, a.displayName.isEmpty() ? a.fileName : a.displayName);
            if (!a.fileName.isEmpty()) link->setProperty(tags::AttachLongFileName, a.fileName);
            if (!a.contentId.isEmpty()) link->setProperty(tags::AttachContentId, a.contentId);
        } else if (!a.displayName.isEmpty()) {
            // Found by file name because positions can differ from m.attachments: inline parts are
            // written ahead of the others, and links are added afterwards.
            for (int i = message->attachmentCount() - 1; i >= 0; --i)
                if (message->attachment(i)->fileName() == a.fileName) {
                    message->attachment(i)->setProperty(tags::DisplayName, a.displayName);
                    break;
                }
        }
    for (auto it = m.namedProperties.begin(); it != m.namedProperties.end(); ++it) {
        s->namedPropertyId(QString::fromLatin1(PublicStrings), it.key());
        message->setNamedProperty(QString::fromLatin1(PublicStrings), it.key(), it.value());
    }
    // Zero and empty text mean "not set", so such fields leave no record on the message.
    if (m.flagStatus) message->setFlagStatus(m.flagStatus);
    if (m.flagIcon) message->setFlagIcon(m.flagIcon);
    if (!m.senderAddressType.isEmpty()) message->setProperty(tags::SenderAddrType, m.senderAddressType);
    if (!m.receivedByName.isEmpty()) message->setProperty(tags::ReceivedByName, m.receivedByName);
    message->save();
    // Opened again after the save, so the test starts from the stored message and not from the
    // object edited here.
    return folder->openMessage(unique);
}

}  // namespace platform::mailstore::testing

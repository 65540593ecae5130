/*
 * Turns a Maildir file and its JSON records into a Message in memory and writes changes back under
 * the folder's lock. Loading parses the text, walks the MIME tree for attachments and gives the
 * stored records back to them by a key made from their contents. Setters change the GMime tree or
 * the property maps and raise dirty flags for content, records or mail flags; save compares the
 * disk with what was read and writes the flagged parts, or hands them to an open batch. Copies and
 * moves save first, then work on the files. Attachment objects share their data with the message
 * and reach it through a weak pointer.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/mailstore/Fs_p.h"
#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/Message_p.h"
#include "platform/mailstore/SaveBatch_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

namespace {
using Code = MailError::Code;

QByteArray sha1(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

// The headers up to the first empty line, which ends with that line's break ("\n" or "\r\n");
// the body is never searched.
QByteArray headerBlock(const QByteArray& bytes) {
    // `line` is the start of the line being looked at. For "A: b\r\n\r\nbody" the first line break
    // is at 5, so the next line starts at 6; it holds just "\r", and the first 6 bytes, "A:
    // b\r\n", are returned. A text that starts with an empty line has no headers, and one without
    // any empty line counts as headers to its end.
    qsizetype line = 0;
    while (line < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', line);
        if (lf < 0) break;
        const qsizetype length = lf - line;
        if (length == 0) return bytes.left(line == 0 ? 0 : line);
        if (length == 1 && bytes.at(line) == '\r') return bytes.left(line);
        line = lf + 1;
    }
    return bytes;
}

qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }
}  // namespace

namespace detail {
FileIdentity identityOf(const QString& path) {
    // The clock is read before the file: a change that falls between the two then has a time later
    // than the clock and leaves the file unsettled. Read the other way round, a slow moment
    // between them could make a fresh file look old.
    struct timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    // File times tick coarsely: a file changed in the tick it was looked at may change again
    // without its times showing it, so only an older file is known by its identity alone.
    constexpr qint64 kTimeTick = 2'000'000'000;
    // The later of the two times decides, because a rename moves just the change time and a
    // program can set the modification time back. With the clock at 100 s, a latest time of 97 s
    // is settled (97 < 98) and one of 99 s is not.
    const qint64 latest = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
    return {.known = true,
            .settled = latest < nanoseconds(clock) - kTimeTick,
            .size = qint64(st.st_size),
            .device = qint64(st.st_dev),
            .inode = qint64(st.st_ino),
            .modifiedNs = nanoseconds(st.st_mtim),
            .changedNs = nanoseconds(st.st_ctim)};
}

// Whether the file at path still holds what was read: the same settled file, size and times
// need no reading; any other of the same size is compared byte for byte.
bool unchangedSince(const QString& path, const FileIdentity& read, const QByteArray& bytes) {
    // A file that is missing now, or was when it was read, counts as changed, and so does one of
    // another size; neither needs its bytes read. The remaining case ends in readFile, which can
    // raise, for instance when the file vanishes after the stat.
    const FileIdentity now = identityOf(path);
    if (!read.known || !now.known || now.size != read.size) return false;
    if (read.settled && now.sameFileAs(read)) return true;
    return fs::readFile(path) == bytes;
}
}  // namespace detail

namespace {
using detail::identityOf;
using detail::unchangedSince;

bool isSigned(GMimeObject* object) {
    GMimeContentType* type = GMIME_IS_MULTIPART(object) ? g_mime_object_get_content_type(object) : nullptr;
    return type && g_mime_content_type_is_type(type, "multipart", "signed");
}

// What walk finds. `object` is borrowed from the message's tree, so it stays valid just as long as
// the tree is unchanged; load takes a reference of its own before it keeps one.
struct FoundPart {
    GMimeObject* object;
    MimeNode node;
    QString number;  // "1.2": the part's place in the tree, as mail clients number parts
};

// The decoded text of every text part at or below a part, lower case.
QByteArray textBelow(GMimeObject* object) {
    if (GMIME_IS_MULTIPART(object)) {
        QByteArray all;
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int n = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < n; ++i) all += textBelow(g_mime_multipart_get_part(multipart, i));
        return all;
    }
    // An attached message is a GMimeMessagePart and no GMimePart, so it ends here and its text is
    // not searched for references.
    if (!GMIME_IS_PART(object)) return {};
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!type || !g_mime_content_type_is_type(type, "text", "*")) return {};
    return mime::content(object).toLower();
}

// The root of a multipart/related: the part its "start" parameter names, else the first.
int relatedRoot(GMimeMultipart* related) {
    // A "start" that names none of the parts is treated as if it were absent. The result is 0 for
    // an empty multipart too, so the caller has to compare it with the part count before using it.
    const char* start = g_mime_object_get_content_type_parameter(GMIME_OBJECT(related), "start");
    const int n = g_mime_multipart_get_count(related);
    if (start) {
        const QString wanted = bareContentId(mime::text(start));
        for (int i = 0; i < n; ++i)
            if (bareContentId(mime::text(
                    g_mime_object_get_content_id(g_mime_multipart_get_part(related, i)))) == wanted)
                return i;
    }
    return 0;
}

// Collects attachments depth first. `relatedRootText` is the text of the nearest
// multipart/related's root, or null outside one and for the root itself; multiparts of other types
// pass it on to their children. In a related body of an HTML text and an image with content id
// "logo", the image has number "1.2" and is looked up in the HTML as "cid:logo".
void walk(GMimeObject* object, const QString& number, const QByteArray* relatedRootText,
          std::vector<FoundPart>& out) {
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int n = g_mime_multipart_get_count(multipart);
        GMimeContentType* type = g_mime_object_get_content_type(object);
        const bool related = type && g_mime_content_type_is_type(type, "multipart", "related");
        const int root = related ? relatedRoot(multipart) : -1;
        // The children get a pointer to this text, so it has to live until the loop below is done.
        // The check against `n` covers a related part without children.
        const QByteArray rootText =
            related && root < n ? textBelow(g_mime_multipart_get_part(multipart, root)) : QByteArray();
        // A signature belongs to its container, not to the user: it is no attachment.
        const int count = isSigned(object) ? std::min(n, 1) : n;
        for (int i = 0; i < count; ++i) {
            const QString child = number + QLatin1Char('.') + QString::number(i + 1);
            walk(g_mime_multipart_get_part(multipart, i), child,
                 related ? (i == root ? nullptr : &rootText) : relatedRootText, out);
        }
        return;
    }
    // Leaves arrive here, attached messages among them: their inner parts belong to the attached
    // mail and are not listed as attachments of this one.
    MimeNode node = mime::describe(object);
    // textBelow returns lower case, so the id is lowered as well; a reference written in other
    // letter case still counts.
    if (relatedRootText && !node.contentId.isEmpty())
        node.referencedByRelatedRoot = relatedRootText->contains("cid:" + node.contentId.toLower().toUtf8());
    if (isAttachment(node)) out.push_back({object, node, number});
}

// The name a mail client shows for a part that has none: an attached message its subject with
// ".eml", any other part "Part ", its number in the tree and the extension of its type.
QString shownNameOf(const FoundPart& part) {
    // Kept for the life of the process, because a QMimeDatabase is asked for each unnamed part and
    // shares its loaded type data between calls.
    static const QMimeDatabase db;
    if (part.node.embeddedMessage) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part.object));
        QString subject = inner ? mime::headerSafe(mime::text(g_mime_message_get_subject(inner))) : QString();
        // Characters that file systems or shells treat specially are dropped and trailing dots
        // cut: the subject "Re: Plan A/B..." gives "Re Plan AB.eml". A subject with nothing left
        // falls back to the number, as in "Part 1.2.eml".
        subject.removeIf([](QChar c) { return QStringLiteral("/\\:*?\"<>|").contains(c); });
        subject = subject.trimmed();
        while (subject.endsWith(QLatin1Char('.'))) subject.chop(1);
        return (subject.isEmpty() ? QStringLiteral("Part ") + part.number : subject) + QStringLiteral(".eml");
    }
    const QString suffix = db.mimeTypeForName(part.node.contentType).preferredSuffix();
    return QStringLiteral("Part ") + part.number + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// The zero bytes keep the fields apart; without them type "a" with name "bc" and type "ab" with
// name "c" would hash alike. The result is stored in the records files, so another order or
// separator here would cut existing records off from their attachments.
QString keyOf(const AttachmentData& a, const QByteArray& bytes) {
    const QByteArray all = a.node.contentType.toUtf8() + '\0' + a.node.fileName.toUtf8() + '\0' + bytes;
    return QString::fromLatin1(sha1(all).toHex());
}

// The decoded contents, decoded once for keys, filters and saves alike.
const QByteArray& decodedOf(AttachmentData& a) {
    // `whole` is set by the same call, so it means something just after a decode. Code that
    // changes the part's bytes must reset or replace `decoded`, as writeLinkForm and setContents
    // do, or keys and saves would use the old contents.
    if (!a.decoded) a.decoded = mime::content(a.object, &a.whole);
    return *a.decoded;
}

// The recorded identity of an attachment: what it is, not where it sits, so records find their
// part again after other parts came or went, and no other part can take them over. Line ends and
// the line breaks that end the contents are left out: a reader may give the last part of a
// multipart that lacks its closing boundary one more line break than was written.
QString attachmentKey(AttachmentData& a) {
    // A copy is altered, so the cached contents keep their line ends. "a\r\nb\r\n\r\n" becomes
    // "a\nb\n\n" and then "a\nb" before it is hashed.
    QByteArray bytes = decodedOf(a);
    bytes.replace("\r", "");
    while (bytes.endsWith('\n')) bytes.chop(1);
    return keyOf(a, bytes);
}

// The identity records written before the line breaks at the end were left out.
QString earlierAttachmentKey(AttachmentData& a) {
    // Here "a\r\n" is hashed as "a\n", with its last line break. load accepts this key beside the
    // present one, while buildRecords writes the present one, so old records change over at their
    // next save.
    QByteArray bytes = decodedOf(a);
    bytes.replace("\r", "");
    return keyOf(a, bytes);
}

// Maildir keeps flag letters in ASCII order without repeats. The sort has to come first, as
// std::unique drops just neighbouring duplicates: "SFS" becomes "FS".
QString sortedFlags(QString flags) {
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    return flags;
}

// Removing the letter first serves both cases: switched on it appears once, switched off not at
// all. Flags "RS" with F switched on give "FRS".
QString withFlag(QString flags, QChar letter, bool on) {
    flags.remove(letter);
    if (on) flags += letter;
    return sortedFlags(flags);
}

QString mozillaDate() {
    // It shows whole seconds, and a run links many attachments within each.
    thread_local qint64 second = -1;
    // The text is built again when the second changes. Each thread has its own copy, so no lock is
    // needed, and the C locale keeps the day and month names English whatever the user's language.
    thread_local QString text;
    if (const qint64 now = QDateTime::currentSecsSinceEpoch(); now != second) {
        text = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(now),
                                     QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
        second = now;
    }
    return text;
}

QByteArray linkBody(const QString& path) {
    return QStringLiteral("The attachment was saved to the file\n%1\n").arg(path).toUtf8();
}

// The link part's headers and body follow its recorded path, so other mail programs show where
// the file went.
void writeLinkForm(AttachmentData& a, const QString& path) {
    // Written for this path already (the long and the short path are set alike): it stays.
    if (a.formPath == path) return;
    GMimeObject* object = a.object;
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
    g_mime_object_set_header(object, "X-Mozilla-External-Attachment-URL", url.constData(), nullptr);
    const QByteArray altered = "AttachmentDetached; date=\"" + mozillaDate().toLatin1() + "\"";
    g_mime_object_set_header(object, "X-Mozilla-Altered", altered.constData(), nullptr);
    if (GMIME_IS_PART(object))
        mime::setPartBytes(GMIME_PART(object), linkBody(path), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    // The body is now the link text, so the cached contents no longer match it and are decoded
    // again when asked for. A nameless file written ahead still holds the earlier bytes; it is
    // closed here so that no later save can give it a name.
    a.decoded.reset();
    if (a.written >= 0) ::close(detail::takeWritten(a));
    a.formPath = path;
}

QJsonObject toJson(const QMap<QString, QString>& map) {
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it) o.insert(it.key(), it.value());
    return o;
}

// Damaged data does no harm: a value that is not a string becomes an empty string, and the callers
// pass an empty object where the JSON held something else.
QMap<QString, QString> fromJson(const QJsonObject& o) {
    QMap<QString, QString> map;
    for (auto it = o.begin(); it != o.end(); ++it) map.insert(it.key(), it.value().toString());
    return map;
}

// Searches depth first for the multipart that directly holds `child` and sets `index` to its place
// there; on failure the result is null and `index` is untouched. The pointer returned is borrowed.
// Attached messages are not entered, just as walk does not enter them.
GMimeObject* findParent(GMimeObject* container, GMimeObject* child, int* index) {
    if (!GMIME_IS_MULTIPART(container)) return nullptr;
    GMimeMultipart* multipart = GMIME_MULTIPART(container);
    const int n = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < n; ++i) {
        GMimeObject* part = g_mime_multipart_get_part(multipart, i);
        if (part == child) {
            *index = i;
            return container;
        }
        if (GMimeObject* found = findParent(part, child, index)) return found;
    }
    return nullptr;
}

// Replaces every multipart/signed that holds `part` by its signed content: a signature left
// over a content that lost a part would fail, and a signed container without its content is
// not valid MIME.
void unwrapSignedAround(GMimeMessage* message, GMimeObject* part) {
    // Each round climbs from the part to the body and remembers the last signed container met,
    // which is the outermost. That one gives way to its first child, and the climb starts again
    // because the tree has changed; the loop ends when no signed container is left above the part.
    // A mixed body holding signed(mixed(text, pdf), signature) becomes mixed(mixed(text, pdf)).
    for (;;) {
        GMimeObject* body = g_mime_message_get_mime_part(message);
        GMimeObject* holder = nullptr;
        for (GMimeObject* at = part; at && at != body;) {
            int index = -1;
            GMimeObject* parent = findParent(body, at, &index);
            if (!parent) break;
            if (isSigned(parent)) holder = parent;
            at = parent;
        }
        if (!holder) return;
        GMimeObject* content = g_mime_multipart_get_part(GMIME_MULTIPART(holder), 0);
        // Taking the container out of the tree can free it together with its children; this
        // reference keeps the content alive until its new parent holds it.
        g_object_ref(content);
        int index = -1;
        if (holder == body) {
            g_mime_message_set_mime_part(message, content);
        } else if (GMimeObject* parent = findParent(body, holder, &index)) {
            // g_mime_multipart_replace hands back the replaced container with its reference, which
            // has to be dropped here.
            GMimeObject* replaced = g_mime_multipart_replace(GMIME_MULTIPART(parent), index, content);
            if (replaced) g_object_unref(replaced);
        } else {
            g_object_unref(content);
            return;
        }
        g_object_unref(content);
    }
}

// The reference goes to the caller, who drops it once the tree holds the part.
GMimeObject* emptyTextPart() {
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, "");
    return GMIME_OBJECT(text);
}

// A path that ends with a slash gives an empty name.
QString lastComponent(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}
}  // namespace

// Drops the reference this object took for itself; the part lives on while the tree still holds
// it. The descriptor goes through takeWritten, so that the count of open files goes down with it.
AttachmentData::~AttachmentData() {
    if (object) g_object_unref(object);
    if (written >= 0) ::close(detail::takeWritten(*this));
}

namespace detail {
namespace {
// Files written ahead and still open, kept few: each holds a descriptor.
constexpr int kMostWrittenAhead = 64;
// Shared by the threads that write ahead and those that use or drop the files, hence atomic.
std::atomic<int> writtenAhead{0};
}  // namespace

// Passes the open file to the caller, who must close it or hand it on, and leaves -1 behind so
// that it cannot be closed twice. Descriptors leave an attachment through here; taking `written`
// directly would keep its slot counted for good.
int takeWritten(AttachmentData& a) {
    if (a.written < 0) return -1;
    --writtenAhead;
    return std::exchange(a.written, -1);
}

// Puts contents that are already decoded into a nameless file, which saveAsFile can later give a
// name. Without decoded contents, or with a file already there, it does nothing; failure is no
// error, as the save then writes the bytes itself.
void writeAhead(AttachmentData& a, const QString& dir) {
    if (a.written >= 0 || !a.decoded) return;
    // The slot is taken before it is checked, so two threads cannot both get the last one. With 64
    // files open the count goes to 65, is put back to 64, and nothing is written.
    if (++writtenAhead > kMostWrittenAhead) {
        --writtenAhead;
        return;
    }
    a.written = fs::writeNameless(dir, *a.decoded, kCopyMode);
    if (a.written < 0) --writtenAhead;
}
}  // namespace detail

// The source is left without tree and attachments, so just one of the two objects drops the
// message's reference.
MessageRemains::MessageRemains(MessageRemains&& other) noexcept
    : mime(std::exchange(other.mime, nullptr)),
      attachments(std::move(other.attachments)),
      fileBytes(std::move(other.fileBytes)) {
    other.attachments.clear();
}

MessageRemains::~MessageRemains() {
    attachments.clear();
    if (mime) g_object_unref(mime);
}

// Counts the file's text and the decoded contents; the memory of the GMime tree itself is not
// included.
qint64 MessageRemains::bytes() const {
    qint64 total = fileBytes.size();
    for (const auto& a : attachments)
        if (a->decoded) total += a->decoded->size();
    return total;
}

MessageData::~MessageData() {
    // Everything heavy moves into `remains`. What the queue does not take over is freed on this
    // thread when `remains` goes out of scope; without a queue that is the whole of it.
    MessageRemains remains;
    remains.mime = std::exchange(mime, nullptr);
    remains.attachments = std::move(attachments);
    remains.fileBytes = std::move(fileBytes);
    // Another thread may free only what nothing else reaches: an attachment object still held
    // shares the tree.
    if (remainsQueue && std::all_of(remains.attachments.begin(), remains.attachments.end(),
                                    [](const auto& a) { return a.use_count() == 1; }))
        remainsQueue->offer(remains);
}

// Reads the text, then the records, and joins them to the attachments. The message object is made
// before its attachments because each of them needs a weak pointer to it. Raises what readFile
// raises, and Invalid when the text does not parse.
std::shared_ptr<Message> Message::load(const std::shared_ptr<Folder>& folder, const QString& unique,
                                       const QString& path) {
    using namespace detail;
    ++detail::ioCounters().messageReads;
    auto d = std::make_unique<MessageData>();
    d->folder = folder;
    d->unique = unique;
    d->path = path;
    // Taken before the read: a change made while reading shows as a changed identity.
    d->fileIdentity = identityOf(path);
    const QByteArray bytes = fs::readFile(path);
    // The text is kept beside the parsed tree: unchangedSince compares it with the file when size
    // and times alone cannot settle whether another program wrote to it.
    d->fileBytes = bytes;
    d->rawHeaders = headerBlock(bytes);
    d->fileTime = QFileInfo(path).lastModified();
    d->mime = mime::parseMessage(bytes);
    if (!d->mime) throw MailError(Code::Invalid, QStringLiteral("The message %1 cannot be read").arg(path));
    // The flags come from the letters in the file name, not from the text. S stands for seen, so a
    // name without it is an unread message.
    d->diskFlags = sortedFlags(infoFlagsOf(QFileInfo(path).fileName()));
    d->unread = !d->diskFlags.contains(QLatin1Char('S'));

    QByteArray metaBytes;
    QJsonObject meta;
    // Without a records file `metaHash` stays empty. The checks before a save also take an empty
    // hash for a missing file, so records that appear or vanish in the meantime show as a change.
    if (fs::readFileIfExists(metaPath(folder->directory(), unique), metaBytes)) {
        d->metaHash = sha1(metaBytes);
        const QJsonDocument doc = QJsonDocument::fromJson(metaBytes);
        if (doc.isObject()) meta = doc.object();  // damaged records count as none; a save replaces them
    }
    d->named = fromJson(meta.value(QStringLiteral("named")).toObject());
    d->props = fromJson(meta.value(QStringLiteral("props")).toObject());
    const bool flagged = d->diskFlags.contains(QLatin1Char('F'));
    // A missing record reads as -1 and is ignored. Without the F letter a recorded 1 (complete)
    // holds, while a recorded 2 gives 0 because another program took the flag away; with the
    // letter a recorded 1 gives 2.
    const int recordedStatus = meta.value(QStringLiteral("flagStatus")).toInt(-1);
    // The F letter is what other mail programs change; the record only refines it.
    if (recordedStatus >= 0 && (recordedStatus == 2) == flagged)
        d->flagStatus = recordedStatus;
    else
        d->flagStatus = flagged ? 2 : 0;
    // Mail flagged by another program has no recorded icon and is shown with icon 6.
    d->flagIcon = meta.value(QStringLiteral("flagIcon")).toInt(flagged ? 6 : 0);

    auto message = std::shared_ptr<Message>(new Message(std::move(d)));
    MessageData& data = *message->d;
    std::vector<FoundPart> parts;
    if (GMimeObject* body = g_mime_message_get_mime_part(data.mime))
        walk(body, QStringLiteral("1"), nullptr, parts);
    // The reference taken here lets a part outlive its place in the tree, so a removed attachment
    // can still be looked at. The shown name is worked out once from the part's number and stays
    // the same when other parts are removed later.
    for (FoundPart& part : parts) {
        auto a = std::make_shared<AttachmentData>();
        a->owner = message;
        a->object = part.object;
        g_object_ref(part.object);
        a->node = part.node;
        a->shownName = shownNameOf(part);
        data.attachments.push_back(a);
    }
    const QJsonArray records = meta.value(QStringLiteral("attachments")).toArray();
    // Keys need every attachment decoded, so they are made just for messages that have attachment
    // records.
    if (!records.isEmpty()) {
        std::vector<QString> keys, earlierKeys;
        for (auto& a : data.attachments) {
            keys.push_back(attachmentKey(*a));
            earlierKeys.push_back(earlierAttachmentKey(*a));
        }
        // A part takes one record at most. Two attachments with equal type, name and bytes have
        // the same key: the first record goes to the first of them, the second to the other. A
        // record that matches no part is dropped and is gone after the next save of the records.
        std::vector<bool> taken(keys.size(), false);
        for (const QJsonValue& v : records) {
            const QJsonObject record = v.toObject();
            const QString key = record.value(QStringLiteral("key")).toString();
            for (size_t i = 0; i < keys.size(); ++i) {
                if (taken[i] || (keys[i] != key && earlierKeys[i] != key)) continue;
                taken[i] = true;
                data.attachments[i]->link = record.value(QStringLiteral("link")).toBool();
                data.attachments[i]->props = fromJson(record.value(QStringLiteral("props")).toObject());
                break;
            }
        }
    }
    return message;
}

// The records are read and hashed on each call; the text is read just when its identity is not
// enough. A missing records file equals one that was missing at load.
bool Message::unchangedOnDisk() const {
    QByteArray records;
    const QByteArray recordsHash =
        fs::readFileIfExists(detail::metaPath(d->folder->directory(), d->unique), records) ? sha1(records)
                                                                                           : QByteArray();
    return recordsHash == d->metaHash && unchangedSince(d->path, d->fileIdentity, d->fileBytes);
}

Message::Message(std::unique_ptr<MessageData> data) : d(std::move(data)) {}
Message::~Message() = default;

QString Message::uniqueName() const { return d->unique; }
QString Message::entryId() const { return d->folder->messageEntryId(d->unique); }
QString Message::filePath() const { return d->path; }
std::shared_ptr<Folder> Message::folder() const { return d->folder; }

QString Message::subject() const { return mime::text(g_mime_message_get_subject(d->mime)); }

namespace {
// Groups are searched in depth, and one without a mailbox is passed over, so the sender is found
// even when the header starts with an empty group. The result is borrowed from the list.
InternetAddressMailbox* firstMailbox(InternetAddressList* list) {
    if (!list) return nullptr;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) return INTERNET_ADDRESS_MAILBOX(address);
        if (INTERNET_ADDRESS_IS_GROUP(address))
            if (auto* m = firstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address))))
                return m;
    }
    return nullptr;
}

// Group members are listed as if they stood in the header themselves; the group's own name is not
// kept.
void collect(InternetAddressList* list, int type, std::vector<Recipient>& out) {
    if (!list) return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), type, out);
            continue;
        }
        Recipient r;
        r.address = mime::text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        r.name = mime::text(internet_address_get_name(address)).trimmed();
        if (r.name.isEmpty()) r.name = r.address;
        r.type = type;
        out.push_back(r);
    }
}
}  // namespace

QString Message::senderName() const {
    InternetAddressMailbox* from = firstMailbox(g_mime_message_get_from(d->mime));
    if (!from) return {};
    const QString name = mime::text(internet_address_get_name(INTERNET_ADDRESS(from))).trimmed();
    return name.isEmpty() ? mime::text(internet_address_mailbox_get_addr(from)) : name;
}

QString Message::senderAddress() const {
    InternetAddressMailbox* from = firstMailbox(g_mime_message_get_from(d->mime));
    return from ? mime::text(internet_address_mailbox_get_addr(from)) : QString();
}

QDateTime Message::receivedTime() const {
    // The newest Received line is the delivery to this mailbox; then the Date line; then the file.
    if (const char* received = g_mime_object_get_header(GMIME_OBJECT(d->mime), "Received")) {
        const QByteArray value(received);
        // The date of a Received line follows its last semicolon; the text before it may hold
        // semicolons in comments. A line without one, or with a date that cannot be read, leads on
        // to the Date header.
        const qsizetype semi = value.lastIndexOf(';');
        if (semi >= 0) {
            if (GDateTime* date =
                    g_mime_utils_header_decode_date(value.mid(semi + 1).trimmed().constData())) {
                const QDateTime out = mime::toDateTime(date);
                // The decoded date belongs to this method and is freed here. The one from
                // g_mime_message_get_date below belongs to the message and must not be.
                g_date_time_unref(date);
                if (out.isValid()) return out;
            }
        }
    }
    if (GDateTime* date = g_mime_message_get_date(d->mime)) return mime::toDateTime(date);
    return d->fileTime;
}

QString Message::receivedByName() const {
    if (auto it = d->props.find(detail::tagKey(tags::ReceivedByName)); it != d->props.end()) return *it;
    return d->folder->store()->ownerName();
}

QString Message::rawHeaders() const { return QString::fromUtf8(d->rawHeaders); }

std::vector<Recipient> Message::recipients() const {
    std::vector<Recipient> out;
    collect(g_mime_message_get_addresses(d->mime, GMIME_ADDRESS_TYPE_TO), Recipient::To, out);
    collect(g_mime_message_get_addresses(d->mime, GMIME_ADDRESS_TYPE_CC), Recipient::Cc, out);
    collect(g_mime_message_get_addresses(d->mime, GMIME_ADDRESS_TYPE_BCC), Recipient::Bcc, out);
    return out;
}

std::optional<QString> Message::property(std::uint32_t tag) const {
    // The upper 16 bits of a tag are its id, the lower 16 its type: 0x8005001F has id 0x8005 and
    // is looked up by the name the store registered for it. An id that was never handed out has no
    // value.
    const int id = int(tag >> 16);
    if (id >= 0x8000) {
        const auto name = d->folder->store()->namedPropertyName(id);
        if (!name) return std::nullopt;
        return namedProperty(name->first, name->second);
    }
    // A recorded value hides what the mail says, also for tags the mail can answer itself.
    if (auto it = d->props.find(detail::tagKey(tag)); it != d->props.end()) return *it;
    auto displayOf = [this](int type) {
        QStringList names;
        for (const Recipient& r : recipients())
            if (r.type == type) names.append(r.name);
        return names.join(QStringLiteral("; "));
    };
    // The tag is brought to its 001F form first, so 0x007D001E and 0x007D001F both reach the raw
    // headers.
    switch (tags::unicodeForm(tag)) {
        case tags::Subject:
            return subject();
        case tags::MessageClass:
            return QStringLiteral("IPM.Note");
        case tags::TransportHeadersW:
            return rawHeaders();
        case tags::SenderName:
            return senderName();
        case tags::SenderAddrType:
            return QStringLiteral("SMTP");
        case tags::SenderEmail:
            return senderAddress();
        case tags::DisplayTo:
            return displayOf(Recipient::To);
        case tags::DisplayCc:
            return displayOf(Recipient::Cc);
        case tags::DisplayBcc:
            return displayOf(Recipient::Bcc);
        case tags::ReceivedByName:
            return receivedByName();
        default:
            return std::nullopt;
    }
}

// The value goes to the suite's records and never into the mail: setting the subject tag here
// leaves the Subject header as it is. Named ids are passed on to setNamedProperty, and an
// unregistered one raises Invalid because there is no name to store it under.
void Message::setProperty(std::uint32_t tag, const QString& value) {
    const int id = int(tag >> 16);
    if (id >= 0x8000) {
        const auto name = d->folder->store()->namedPropertyName(id);
        if (!name)
            throw MailError(Code::Invalid,
                            QStringLiteral("Unknown named property 0x%1").arg(tag, 8, 16, QLatin1Char('0')));
        setNamedProperty(name->first, name->second, value);
        return;
    }
    const QString key = detail::tagKey(tag);
    // value() is empty for a missing key as well, so contains() is needed to tell an empty value
    // already stored from none.
    if (d->props.value(key) == value && d->props.contains(key)) return;
    d->props.insert(key, value);
    d->metaDirty = true;
}

std::optional<QString> Message::namedProperty(const QString& guid, const QString& name) const {
    if (auto it = d->named.find(detail::namedKey(guid, name)); it != d->named.end()) return *it;
    return std::nullopt;
}

void Message::setNamedProperty(const QString& guid, const QString& name, const QString& value) {
    const QString key = detail::namedKey(guid, name);
    if (d->named.contains(key) && d->named.value(key) == value) return;
    d->named.insert(key, value);
    d->metaDirty = true;
}

bool Message::unread() const { return d->unread; }
// The read state lives in the file name, so a change costs a rename at the next save and neither
// text nor records are written.
void Message::setUnread(bool unread) {
    if (d->unread == unread) return;
    d->unread = unread;
    d->flagsDirty = true;
}

int Message::flagStatus() const { return d->flagStatus; }
void Message::setFlagStatus(int status) {
    if (d->flagStatus == status) return;
    d->flagStatus = status;
    // The F letter can tell flagged from not flagged; the difference between complete and none is
    // kept in the records. A change of status therefore needs both written.
    d->flagsDirty = d->metaDirty = true;
}

int Message::flagIcon() const { return d->flagIcon; }
void Message::setFlagIcon(int icon) {
    if (d->flagIcon == icon) return;
    d->flagIcon = icon;
    d->metaDirty = true;
}

int Message::attachmentCount() const { return int(d->attachments.size()); }

// Each call makes a new view, but views of one part share their data, so a change through one
// shows in the others.
std::shared_ptr<Attachment> Message::attachment(int index) const {
    if (index < 0 || index >= attachmentCount()) return {};
    return std::shared_ptr<Attachment>(new Attachment(d->attachments[size_t(index)]));
}

// Takes the part out of the tree and the list; the file keeps it until the next save. Later
// attachments move down one index.
void Message::removeAttachment(int index) {
    if (index < 0 || index >= attachmentCount())
        throw MailError(Code::Invalid, QStringLiteral("No attachment %1").arg(index + 1));
    // This copy keeps the data alive after the list entry is erased below.
    std::shared_ptr<AttachmentData> a = d->attachments[size_t(index)];
    // A copy saved from bytes the store could not read whole is not the attachment.
    if (!a->decoded) a->decoded = mime::content(a->object, &a->whole);
    if (!a->whole)
        throw MailError(Code::Invalid,
                        QStringLiteral("Attachment %1 cannot be read back whole and stays").arg(index + 1));
    // Unwrapping can replace the message's body, so the body is fetched after it; a pointer taken
    // earlier could be to a container already freed.
    unwrapSignedAround(d->mime, a->object);
    GMimeObject* body = g_mime_message_get_mime_part(d->mime);
    if (body == a->object) {
        // The whole body was the attachment: an empty text keeps the message well formed.
        GMimeObject* text = emptyTextPart();
        g_mime_message_set_mime_part(d->mime, text);
        g_object_unref(text);
    } else {
        int at = -1;
        GMimeObject* parent = body ? findParent(body, a->object, &at) : nullptr;
        if (!parent)
            throw MailError(Code::Invalid, QStringLiteral("The attachment is not part of the message"));
        GMimeMultipart* multipart = GMIME_MULTIPART(parent);
        // GMime returns the part with the tree's reference, which is dropped here; the attachment
        // data still holds its own.
        GMimeObject* removed = g_mime_multipart_remove_at(multipart, at);
        if (removed) g_object_unref(removed);
        // A multipart has to hold at least one part to be valid MIME, so removing its last one
        // puts an empty text in its place.
        if (g_mime_multipart_get_count(multipart) == 0) {
            GMimeObject* text = emptyTextPart();
            g_mime_multipart_add(multipart, text);
            g_object_unref(text);
        }
    }
    // Views of this part now raise Invalid when they are written to or saved. The records are
    // marked as well, because the part's own record has to go from their file.
    a->removed = true;
    d->attachments.erase(d->attachments.begin() + index);
    d->contentDirty = true;
    d->metaDirty = true;
    // Out of the tree and held by no attachment object, it is freed as the message would be.
    if (d->remainsQueue && a.use_count() == 1) {
        MessageRemains remains;
        remains.attachments.push_back(std::move(a));
        d->remainsQueue->offer(remains);
    }
}

namespace {
// Gives the container that new attachments are added to. A top-level multipart/mixed is used as it
// is; any other body is wrapped, so a plain text becomes mixed(text) and the new part its second
// child. A signed body is wrapped whole, which leaves its signed content untouched.
GMimeMultipart* mixedContainer(GMimeMessage* message) {
    GMimeObject* body = g_mime_message_get_mime_part(message);
    if (body && GMIME_IS_MULTIPART(body)) {
        GMimeContentType* type = g_mime_object_get_content_type(body);
        if (type && g_mime_content_type_is_type(type, "multipart", "mixed")) return GMIME_MULTIPART(body);
    }
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    // The body is added to the new container before the message lets go of it; the other order
    // could free it first. The message then holds the container, so the pointer returned stays
    // valid after the local reference is dropped.
    if (body) g_mime_multipart_add(mixed, body);
    g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed));
    g_object_unref(mixed);
    return mixed;
}
}  // namespace

std::shared_ptr<Attachment> Message::addAttachmentByValue(const QString& path, const QString& displayName) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MailError(Code::Io, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // readAll returns what it got even when reading broke off, so the error is checked after it.
    // The message is not touched before the bytes are complete, and a failed read leaves it
    // unchanged.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw MailError(Code::Io, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QString name = lastComponent(path);
    GMimePart* part = mime::newFilePart(name, bytes);
    g_mime_multipart_add(mixedContainer(d->mime), GMIME_OBJECT(part));
    auto a = std::make_shared<AttachmentData>();
    a->owner = weak_from_this();
    a->object = GMIME_OBJECT(part);  // the reference new gave us
    a->node = mime::describe(a->object);
    // A display name equal to the file name is not recorded: displayName() falls back to the file
    // name, and the attachment needs no record on that account.
    if (!displayName.isEmpty() && displayName != name)
        a->props.insert(detail::tagKey(tags::DisplayName), displayName);
    d->attachments.push_back(a);
    d->contentDirty = d->metaDirty = true;
    return std::shared_ptr<Attachment>(new Attachment(a));
}

std::shared_ptr<Attachment> Message::addAttachmentByReference(const QString& path,
                                                              const QString& displayName) {
    const QString name = lastComponent(path);
    // The part starts empty because the named file is never opened; writeLinkForm fills in the
    // body and the headers.
    GMimePart* part = mime::newFilePart(name, {});
    g_mime_multipart_add(mixedContainer(d->mime), GMIME_OBJECT(part));
    auto a = std::make_shared<AttachmentData>();
    a->owner = weak_from_this();
    a->object = GMIME_OBJECT(part);
    a->link = true;
    a->props.insert(detail::tagKey(tags::AttachLongPathName), path);
    if (!displayName.isEmpty() && displayName != name)
        a->props.insert(detail::tagKey(tags::DisplayName), displayName);
    writeLinkForm(*a, path);
    // Described after the link form is written, so the node reflects the finished part.
    a->node = mime::describe(a->object);
    d->attachments.push_back(a);
    d->contentDirty = d->metaDirty = true;
    return std::shared_ptr<Attachment>(new Attachment(a));
}

std::shared_ptr<Attachment> Message::addEmbeddedMessage(const QByteArray& rfc822, const QString& fileName) {
    GMimeMessage* inner = mime::parseMessage(rfc822);
    if (!inner) throw MailError(Code::Invalid, QStringLiteral("The embedded message cannot be read"));
    GMimeMessagePart* part = g_mime_message_part_new_with_message("rfc822", inner);
    // The part holds the inner message from here on. Its own first reference is not dropped below:
    // it becomes the one the attachment data owns.
    g_object_unref(inner);
    // The disposition must exist before its file name can be set, so it is made first, also for a
    // message attached without a name.
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    if (const QString name = mime::headerSafe(fileName); !name.isEmpty()) {
        GMimeContentDisposition* disp = g_mime_object_get_content_disposition(GMIME_OBJECT(part));
        g_mime_content_disposition_set_parameter(disp, "filename", name.toUtf8().constData());
        g_mime_object_set_content_disposition(GMIME_OBJECT(part), disp);
    }
    g_mime_multipart_add(mixedContainer(d->mime), GMIME_OBJECT(part));
    auto a = std::make_shared<AttachmentData>();
    a->owner = weak_from_this();
    a->object = GMIME_OBJECT(part);
    a->node = mime::describe(a->object);
    d->attachments.push_back(a);
    d->contentDirty = d->metaDirty = true;
    return std::shared_ptr<Attachment>(new Attachment(a));
}

bool Message::isDirty() const { return d->contentDirty || d->metaDirty || d->flagsDirty; }

QByteArray Message::serialize() const { return mime::serialize(GMIME_OBJECT(d->mime)); }

namespace {
// Of the text read, taken once: by the worker that read it ahead, else here.
size_t fileHashOf(MessageData& d) {
    // The hash is worked out at most once per text read; save and the batch's callback reset it
    // when they replace `fileBytes`.
    if (!d.fileHash) d.fileHash = detail::textHash(d.fileBytes);
    return *d.fileHash;
}

// Builds the JSON for everything the mail itself does not hold. An empty result means there is
// nothing to record, and save then removes the records file. Keys are taken from the attachments
// as they are now, so a change of type, name or contents has to mark the records dirty too, or the
// old key would no longer find its part.
QByteArray buildRecords(MessageData& d) {
    QJsonObject meta;
    if (!d.named.isEmpty()) meta.insert(QStringLiteral("named"), toJson(d.named));
    if (!d.props.isEmpty()) meta.insert(QStringLiteral("props"), toJson(d.props));
    // Status and icon are written together when either is set. Otherwise a flagged message with
    // icon 0 would come back with icon 6, the default load uses for a flag without a recorded
    // icon.
    if (d.flagStatus != 0 || d.flagIcon != 0) {
        meta.insert(QStringLiteral("flagStatus"), d.flagStatus);
        meta.insert(QStringLiteral("flagIcon"), d.flagIcon);
    }
    QJsonArray records;
    for (auto& a : d.attachments) {
        // An attachment that is no link and has no properties needs no record, so most messages
        // can do without an attachment list.
        if (!a->link && a->props.isEmpty()) continue;
        QJsonObject record;
        record.insert(QStringLiteral("key"), attachmentKey(*a));
        if (a->link) record.insert(QStringLiteral("link"), true);
        if (!a->props.isEmpty()) record.insert(QStringLiteral("props"), toJson(a->props));
        records.append(record);
    }
    if (!records.isEmpty()) meta.insert(QStringLiteral("attachments"), records);
    if (meta.isEmpty()) return {};
    return QJsonDocument(meta).toJson(QJsonDocument::Compact);
}
}  // namespace

// Checks first, then writes records, text and flags in that order. A raise from a check leaves the
// disk as it was and the changes still marked, to be saved again.
void Message::save() {
    if (d->gone)
        throw MailError(Code::NotFound, QStringLiteral("The message %1 was moved away").arg(d->unique));
    // Nothing to write: the disk is not touched (callers save after every step, changed or not).
    if (!isDirty()) return;
    SaveBatch::State* batch = detail::openBatch();
    const QString dir = d->folder->directory();
    // The copies saved from it are durable with their names before the message may lose them
    // (in a batch, at its commit).
    if (!batch) fs::syncPendingFolders();
    // A save staged through another object of this message goes to disk first, so the checks
    // below see it as they would without a batch.
    if (batch) detail::commitIfStaged(dir, d->unique, d.get());
    detail::PhaseTimer timer(detail::ioCounters().rewriteNs);
    // Held to the end of the save, so no other program that takes this lock can write between the
    // checks and the writes. Mail programs that do not use it are noticed by the checks instead.
    fs::FileLock lock(detail::lockPath(dir));
    // Another program may have renamed the file to change its flags, so the path from the last
    // read is no more than a hint; the unique name identifies the message.
    const QString current = detail::locateMessage(dir, d->unique, d->path);
    if (current.isEmpty())
        throw MailError(Code::NotFound,
                        QStringLiteral("The message %1 is no longer in its folder").arg(d->unique));
    const QString metaFile = detail::metaPath(dir, d->unique);
    // Just the parts about to be replaced are compared. A save that changes nothing but flags goes
    // through even when another program rewrote the text, since it does not overwrite that text.
    if (d->contentDirty && !unchangedSince(current, d->fileIdentity, d->fileBytes))
        throw MailError(Code::Conflict,
                        QStringLiteral("The message %1 was changed by another program").arg(d->unique));
    QByteArray recordsNow;
    // A missing file gives an empty hash, the same value a message without records was loaded
    // with.
    const QByteArray recordsHash =
        fs::readFileIfExists(metaFile, recordsNow) ? sha1(recordsNow) : QByteArray();
    if (d->metaDirty && recordsHash != d->metaHash)
        throw MailError(
            Code::Conflict,
            QStringLiteral("The records of message %1 were changed by another program").arg(d->unique));

    // The batch gets the save after the same checks, still under the lock; from here the writing
    // is its concern.
    if (batch) return stage(*batch, current);

    // Records first: a crash before the text is written leaves markers beside unchanged mail,
    // never changed mail without its rollback records.
    QByteArray records;
    if (d->metaDirty) {
        records = buildRecords(*d);
        if (records.isEmpty())
            fs::removeFile(metaFile);
        else
            fs::writeAtomically(metaFile, records);
    }
    QByteArray text;
    if (d->contentDirty) {
        // Written under the name the file has now; new flags are applied by the rename below, so a
        // crash between the two leaves the new text with the old flags.
        text = serialize();
        fs::writeAtomically(current, text, dir + QStringLiteral("/tmp"));
    }
    QString target = current;
    if (d->flagsDirty) {
        // Starts from the letters in the file name as it is now, so those another program set
        // stay. A message ending in ":2,R" that is read and flagged here becomes ":2,FRS".
        QString flags = detail::infoFlagsOf(QFileInfo(current).fileName());
        flags = withFlag(flags, QLatin1Char('S'), !d->unread);
        flags = withFlag(flags, QLatin1Char('F'), d->flagStatus == 2);
        // The target is in cur/ whatever the folder before: a message still in new/ moves there
        // with its first change of flags, as Maildir asks.
        target = dir + QStringLiteral("/cur/") + d->unique + QStringLiteral(":2,") + flags;
        if (target != current) fs::renameFile(current, target);
        d->diskFlags = flags;
    }
    d->path = target;
    // What was written becomes the base of the next conflict check. The identity is taken after
    // the rename, which can itself change the file's times.
    if (d->contentDirty) {
        d->fileBytes = text;
        d->fileHash.reset();
        d->fileIdentity = identityOf(target);
    }
    if (d->metaDirty) d->metaHash = records.isEmpty() ? QByteArray() : sha1(records);
    // Reached when every write went through; a raise before this point leaves the changes marked
    // as unsaved.
    d->contentDirty = d->metaDirty = d->flagsDirty = false;
    d->commitFailure.reset();
}

// Hands the changes to the batch as a copy of their own: text and records are built now, so later
// edits of the message are not part of this save. The writer thread starts on the fresh files at
// once, while the message's own file is replaced at the commit.
void Message::stage(SaveBatch::State& batch, const QString& current) {
    const QString dir = d->folder->directory();
    detail::StagedSave save;
    save.dir = dir;
    save.unique = d->unique;
    save.current = current;
    save.source = d.get();
    save.identity = d->fileIdentity;
    // Hashing reads the whole text, so it is done just when the text is to be replaced and has to
    // be checked.
    if (d->contentDirty) save.bytesHash = fileHashOf(*d);
    save.recordsHash = d->metaHash;
    save.checkText = d->contentDirty;
    save.checkRecords = d->metaDirty;
    if (d->metaDirty) {
        // Changed records that are empty have no staged file; they stand for a message that is
        // left without records, and the callback below then clears the hash.
        save.recordsChanged = true;
        save.records = buildRecords(*d);
        if (!save.records.isEmpty())
            save.recordsFile = fs::writeStaged(detail::dataDir(dir) + QStringLiteral("/meta"), save.records);
    }
    if (d->contentDirty) {
        save.text = serialize();
        save.textFile = fs::writeStaged(dir + QStringLiteral("/tmp"), save.text);
    }
    if (d->flagsDirty) {
        // Both stay unset unless flags changed, which lets the commit tell "not changed" from
        // "changed to false".
        save.unread = d->unread;
        save.flagged = d->flagStatus == 2;
    }
    // What the disk held stays the base of the checks until the commit has written the save.
    save.done = [weak = weak_from_this()](const detail::StagedSave& saved,
                                          const std::optional<MailError>& failure, const QString& path) {
        // The weak pointer lets the message be freed while its save is still waiting. A message
        // freed or moved away by then has no use for the result.
        const std::shared_ptr<Message> message = weak.lock();
        if (!message || message->d->gone) return;
        MessageData& m = *message->d;
        if (failure) {
            m.commitFailure = failure;
            // The marks taken off when staging are put back for the parts this save held. Those
            // raised by edits made since stay, so the next save writes both.
            m.contentDirty = m.contentDirty || !saved.text.isEmpty();
            m.metaDirty = m.metaDirty || saved.recordsChanged;
            m.flagsDirty = m.flagsDirty || saved.unread.has_value() || saved.flagged.has_value();
            return;
        }
        // On success the base of the checks moves to what the commit wrote. The dirty marks are
        // left alone, because they can belong to edits made after staging.
        m.path = path;
        m.diskFlags = detail::infoFlagsOf(QFileInfo(path).fileName());
        if (!saved.text.isEmpty()) {
            m.fileBytes = saved.text;
            m.fileHash.reset();
            m.fileIdentity = identityOf(path);
        }
        if (saved.recordsChanged) m.metaHash = saved.records.isEmpty() ? QByteArray() : sha1(saved.records);
    };
    detail::stage(batch, std::move(save));
    d->commitFailure.reset();
    // The batch holds the changes now, so the message counts as saved until the callback reports a
    // failure.
    d->contentDirty = d->metaDirty = d->flagsDirty = false;
}

namespace {
// Locks two folders in a fixed order, so two programs moving mail both ways cannot deadlock.
struct FolderPairLock {
    std::unique_ptr<fs::FileLock> first, second;
    FolderPairLock(const QString& a, const QString& b) {
        // Sorting the paths makes moves from A to B and from B to A both lock A first, so one
        // waits for the other. A copy within one folder takes a single lock and leaves `second`
        // null.
        const QString x = std::min(a, b), y = std::max(a, b);
        first = std::make_unique<fs::FileLock>(detail::lockPath(x));
        if (x != y) second = std::make_unique<fs::FileLock>(detail::lockPath(y));
    }
};

// Keeps the wanted name unless a message in `dir` already has it. The caller must hold that
// folder's lock, or the name could be taken before it is used.
QString freeUniqueName(const QString& dir, const QString& wanted) {
    return detail::locateMessage(dir, wanted, {}).isEmpty() ? wanted : fs::newUniqueName();
}
}  // namespace

void Message::saveDurably() {
    save();
    // A copy or move takes the message as it is on disk, so a batch holding its save commits
    // first; a save the commit could not write stops it as a save would.
    if (!detail::openBatch()) return;
    // Commits the whole batch, not just this message. The commit reports a failed save through the
    // callback set in stage, so it has to be looked up afterwards in `commitFailure`.
    detail::commitOpenBatch();
    if (d->commitFailure) throw *d->commitFailure;
}

std::shared_ptr<Message> Message::copyTo(Folder& target,
                                         const std::function<void(const QString& unique)>& beforeItAppears) {
    saveDurably();
    const QString source = d->folder->directory();
    const QString dest = target.directory();
    QString unique;
    {
        // Both folders stay locked while the copy is made; the block ends before the copy is
        // opened.
        FolderPairLock lock(source, dest);
        const QString current = detail::locateMessage(source, d->unique, d->path);
        if (current.isEmpty())
            throw MailError(Code::NotFound,
                            QStringLiteral("The message %1 is no longer in its folder").arg(d->unique));
        const QByteArray bytes = fs::readFile(current);
        // The copy keeps the delivery time that leads the old name, and so its place in the
        // folder's order: a name starting "123.M4P5" gives 123 as the seconds of the new one.
        unique =
            fs::newUniqueName(QFileInfo(current).fileName().section(QLatin1Char('.'), 0, 0).toLongLong());
        // The records are written before the mail, so the copy never shows up without them. A
        // crash in between leaves records that belong to no message.
        QByteArray records;
        if (fs::readFileIfExists(detail::metaPath(source, d->unique), records))
            fs::writeAtomically(detail::metaPath(dest, unique), records);
        if (beforeItAppears) beforeItAppears(unique);
        // Flags are part of the file name, so the copy is read or flagged just as the original is.
        const QString flags = detail::infoFlagsOf(QFileInfo(current).fileName());
        fs::writeAtomically(dest + QStringLiteral("/cur/") + unique + QStringLiteral(":2,") + flags, bytes,
                            dest + QStringLiteral("/tmp"));
    }
    return target.openMessage(unique);
}

std::shared_ptr<Message> Message::moveTo(Folder& target) {
    saveDurably();
    const QString source = d->folder->directory();
    const QString dest = target.directory();
    // Within one folder there is nothing to move; the message is opened anew under its own name.
    if (source == dest) return d->folder->openMessage(d->unique);
    QString unique;
    {
        FolderPairLock lock(source, dest);
        const QString current = detail::locateMessage(source, d->unique, d->path);
        if (current.isEmpty())
            throw MailError(Code::NotFound,
                            QStringLiteral("The message %1 is no longer in its folder").arg(d->unique));
        // The unique name is kept when it is free in the target; after a clash a new one is used
        // for the file and its records alike.
        unique = freeUniqueName(dest, d->unique);
        const QString sourceRecords = detail::metaPath(source, d->unique);
        QByteArray records;
        const bool hasRecords = fs::readFileIfExists(sourceRecords, records);
        // The records are copied to the target first and removed from the source last. A crash on
        // the way leaves them in both places, never a moved message without them.
        if (hasRecords) fs::writeAtomically(detail::metaPath(dest, unique), records);
        const QString flags = detail::infoFlagsOf(QFileInfo(current).fileName());
        const QString moved = dest + QStringLiteral("/cur/") + unique + QStringLiteral(":2,") + flags;
        try {
            // A rename cannot cross file systems; such a refusal arrives as Io and leads to the
            // copy. Other codes, such as NotFound when the file has just vanished, are passed on.
            // The original is removed after the copy has been written and synced, so the mail
            // exists at least once at each moment.
            fs::renameFile(current, moved);
        } catch (const MailError& e) {
            if (e.code() != Code::Io) throw;
            // Another file system: copy safely, then drop the original.
            fs::writeAtomically(moved, fs::readFile(current), dest + QStringLiteral("/tmp"));
            fs::removeFile(current);
        }
        if (hasRecords) fs::removeFile(sourceRecords);
        // From now on a save through this object raises NotFound, and a batch reporting back to it
        // is ignored.
        d->gone = true;
    }
    return target.openMessage(unique);
}

// ---------------------------------------------------------------------------------------------

Attachment::Attachment(std::shared_ptr<AttachmentData> data) : d(std::move(data)) {}
Attachment::~Attachment() = default;

MessageData& Attachment::owner() const {
    std::shared_ptr<Message> message = d->owner.lock();
    if (!message || d->removed)
        throw MailError(Code::Invalid, QStringLiteral("The attachment was removed from its message"));
    return *message->d;  // the caller holds the message, so it outlives this reference
}

// True as well once the message object itself is gone, since the attachment is a view onto it.
bool Attachment::isRemoved() const { return d->removed || d->owner.expired(); }
bool Attachment::isLink() const { return d->link; }
int Attachment::type() const { return attachMethod(d->node, d->link); }
// The name from the mail is cleaned before it is shown; when nothing is left of it, the name
// worked out at load stands in.
QString Attachment::fileName() const {
    const QString name = mime::headerSafe(d->node.fileName);
    return name.isEmpty() ? d->shownName : name;
}
QString Attachment::contentType() const { return d->node.contentType; }
QString Attachment::contentId() const { return d->node.contentId; }

QString Attachment::displayName() const {
    const QString recorded = d->props.value(detail::tagKey(tags::DisplayName));
    return recorded.isEmpty() ? fileName() : recorded;
}

// The long path wins over the short one when both are recorded; for anything but a link the result
// is empty.
QString Attachment::linkPath() const {
    if (!d->link) return {};
    const QString longPath = d->props.value(detail::tagKey(tags::AttachLongPathName));
    return longPath.isEmpty() ? d->props.value(detail::tagKey(tags::AttachPathName)) : longPath;
}

// The size is that of the decoded bytes, so the first call decodes the attachment; later ones use
// the kept contents.
qint64 Attachment::size() const { return contents().size(); }

QByteArray Attachment::contents() const {
    // Size filters, saves and restores each ask for the bytes; decode them once.
    if (!d->decoded) {
        // The timer sits inside the condition, so contents already decoded add nothing to the
        // decoding time.
        detail::PhaseTimer timer(detail::ioCounters().decodeNs);
        d->decoded = mime::content(d->object, &d->whole);
    }
    return *d->decoded;
}

void Attachment::setContents(const QByteArray& bytes) {
    MessageData& m = owner();
    if (!GMIME_IS_PART(d->object))
        throw MailError(Code::Invalid, QStringLiteral("An embedded message has no plain contents"));
    // Base64 carries any bytes unchanged, whatever encoding the part had before.
    mime::setPartBytes(GMIME_PART(d->object), bytes, GMIME_CONTENT_ENCODING_BASE64);
    d->decoded = bytes;
    // The file written ahead holds the old bytes and must not be given a name later. Forgetting
    // the form's path makes writeLinkForm write the link text again, even for the path it wrote
    // last.
    if (d->written >= 0) ::close(detail::takeWritten(*d));
    d->formPath.reset();
    m.contentDirty = true;
    if (d->link || !d->props.isEmpty()) m.metaDirty = true;  // the record's key follows the bytes
}

std::optional<QString> Attachment::property(std::uint32_t tag) const {
    auto nonEmpty = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
    // Names, content id and type are answered from the part as it is now, the display name from
    // its record or else the file name, and other tags from the records. Empty values are reported
    // as none.
    switch (tags::unicodeForm(tag)) {
        case tags::AttachFileName:
        case tags::AttachLongFileName:
            return nonEmpty(fileName());
        case tags::DisplayName:
            return nonEmpty(displayName());
        case tags::AttachContentId:
            return nonEmpty(contentId());
        case tags::AttachMimeTag:
            return nonEmpty(contentType());
        case tags::AttachLongPathName:
        case tags::AttachPathName:
            if (!d->link) return std::nullopt;  // only the suite's own links carry a path
            break;
        default:
            break;
    }
    if (auto it = d->props.find(detail::tagKey(tag)); it != d->props.end()) return *it;
    return std::nullopt;
}

void Attachment::setProperty(std::uint32_t tag, const QString& value) {
    MessageData& m = owner();
    // Storing under the 001F form gives both string types of a text tag one value.
    const std::uint32_t t = tags::unicodeForm(tag);
    if (t == tags::AttachFileName || t == tags::AttachLongFileName) {
        // The name goes into the mail's own headers, so other programs see it. An unchanged name
        // returns early and does not make the message dirty.
        const QString name = mime::headerSafe(value);
        if (name == d->node.fileName) return;
        if (GMIME_IS_PART(d->object))
            g_mime_part_set_filename(GMIME_PART(d->object), name.toUtf8().constData());
        else {
            // A part that is not a plain file, such as an attached message, has no file name
            // setter of its own; its disposition is made first, then given the name.
            g_mime_object_set_disposition(d->object, "attachment");
            GMimeContentDisposition* disp = g_mime_object_get_content_disposition(d->object);
            g_mime_content_disposition_set_parameter(disp, "filename", name.toUtf8().constData());
            g_mime_object_set_content_disposition(d->object, disp);
        }
        d->node.fileName = name;
        // The record's key contains the file name, so the records have to be written again with
        // the text.
        m.contentDirty = m.metaDirty = true;
        return;
    }
    if (t == tags::AttachContentId) {
        // The id is kept without angle brackets. An empty one removes the header instead of
        // writing an empty id.
        const QString id = bareContentId(mime::headerSafe(value));
        if (id == d->node.contentId) return;
        if (id.isEmpty())
            g_mime_object_remove_header(d->object, "Content-Id");
        else
            g_mime_object_set_content_id(d->object, id.toUtf8().constData());
        d->node.contentId = id;
        m.contentDirty = m.metaDirty = true;
        return;
    }
    if (t == tags::AttachMimeTag && GMIME_IS_PART(d->object)) {
        GMimeContentType* type =
            g_mime_content_type_parse(nullptr, mime::headerSafe(value).toUtf8().constData());
        // GMime returns a new string for the caller to free. Parameters are not in it:
        // "Text/Plain; charset=utf-16le" gives "text/plain" here, while `type` keeps the charset
        // for the header.
        char* mimeType = type ? g_mime_content_type_get_mime_type(type) : nullptr;
        const QString bare = mime::text(mimeType).toLower();
        g_free(mimeType);
        // A part's body is encoded for transfer, which message and multipart types forbid.
        if (!type || bare.startsWith(QLatin1String("message/")) ||
            bare.startsWith(QLatin1String("multipart/"))) {
            if (type) g_object_unref(type);
            throw MailError(Code::Invalid, QStringLiteral("Not a content type for a file: %1").arg(value));
        }
        // The new content type replaces the whole header, so the old "name" parameter is carried
        // over; otherwise the part would lose it.
        if (const char* name = g_mime_object_get_content_type_parameter(d->object, "name"))
            g_mime_content_type_set_parameter(type, "name", name);
        g_mime_object_set_content_type(d->object, type);
        g_object_unref(type);
        d->node.contentType = bare;
        m.contentDirty = m.metaDirty = true;
        return;
    }
    const QString key = detail::tagKey(t);
    if (d->props.contains(key) && d->props.value(key) == value) return;
    d->props.insert(key, value);
    m.metaDirty = true;
    // The new value is already in the map, so linkPath() sees it. A short path set while a long
    // one is recorded leaves the long one in charge, and writeLinkForm finds its form already
    // written.
    if (d->link && (t == tags::AttachLongPathName || t == tags::AttachPathName)) {
        writeLinkForm(*d, linkPath());
        m.contentDirty = true;
    }
}

void Attachment::saveAsFile(const QString& path) const {
    if (isRemoved())
        throw MailError(Code::Invalid, QStringLiteral("The attachment was removed from its message"));
    // The new file replaces the name by a rename: a link planted at that name is never
    // written through, and is refused outright.
    if (QFileInfo(path).isSymLink())
        throw MailError(Code::Io, QStringLiteral("Cannot write %1: it is a symbolic link").arg(path));
    // Decoded before the timer starts, so the time is counted as decoding and not as saving.
    const QByteArray bytes = contents();
    detail::PhaseTimer timer(detail::ioCounters().saveNs);
    try {
        // A saved file is the user's, as any they save. Its folder is synced before any
        // message save, so a message never loses an attachment whose copy's name could vanish.
        // In a batch the copy takes its name now, so names chosen next see it, and is synced
        // at the commit, before any message of the batch is written.
        if (SaveBatch::State* batch = detail::openBatch())
            detail::stageCopy(*batch,
                              fs::writeUnsynced(path, bytes, detail::kCopyMode, detail::takeWritten(*d)));
        else
            fs::writeFolderSyncDeferred(path, bytes, detail::kCopyMode);
    } catch (const MailError& e) {
        // Callers are promised Io for a failed write, so a MailError with another code is turned
        // into it and keeps its text.
        throw MailError(Code::Io, e.message());
    }
}

}  // namespace platform::mailstore

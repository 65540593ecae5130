/*
 * Keeps mail folders as Maildir directories on disk, each with a small JSON file beside the mail
 * that holds the folder's entry id and message class; subfolders are plain subdirectories with
 * encoded names. Folder::make turns a directory into an object and writes that JSON when it is
 * absent, so both listing and adding subfolders end there. A message is known by the part of its
 * file name before the colon, which stays the same while flags change. Listing messages rebuilds a
 * map from that part to the file path, and opening a message uses the map only as a hint before
 * searching the disk.
 */
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>

#include "platform/mailstore/Fs_p.h"
#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/Message_p.h"
#include "platform/mailstore/SaveBatch_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

namespace {
QString folderFile(const QString& dir) { return detail::dataDir(dir) + QStringLiteral("/folder.json"); }

bool isReserved(const QString& name) {
    return name == QLatin1String("cur") || name == QLatin1String("new") || name == QLatin1String("tmp");
}

// Folder names become directory names; what a directory name cannot hold, or what would clash
// with the Maildir and data folders, is percent-encoded.
QString encodeName(const QString& name) {
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // The percent sign is escaped too, so decodeName can reverse the result. A leading dot or
        // a reserved name needs only its first character changed: "cur" becomes "%63ur" and ".x"
        // becomes "%2Ex", while "a.b" stays as it is. Whatever is escaped here is ASCII, so two
        // hex digits are enough.
        const bool escape = c == QLatin1Char('%') || c == QLatin1Char('/') || c == QChar(0) ||
                            (i == 0 && (c == QLatin1Char('.') || isReserved(name)));
        if (escape)
            out +=
                QLatin1Char('%') + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString decodeName(const QString& dirName) {
    if (!dirName.contains(QLatin1Char('%'))) return dirName;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(dirName.toUtf8()));
}

bool isFolderDir(const QFileInfo& info) {
    const QString name = info.fileName();
    if (name.startsWith(QLatin1Char('.')) || isReserved(name)) return false;
    const QString path = info.absoluteFilePath();
    // Either directory is enough, so a Maildir without folder data still counts; make() then adds
    // the data.
    return QFileInfo(path + QStringLiteral("/cur")).isDir() || QFileInfo(detail::dataDir(path)).isDir();
}

void makeMaildir(const QString& dir) {
    // mkpath creates missing parents and succeeds on directories that already exist, so this can
    // run again over a folder that holds mail.
    for (const char* sub : {"cur", "new", "tmp", ".tavrin/meta"})
        if (!QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(sub)))
            throw MailError(MailError::Code::Io, QStringLiteral("Cannot create the mail folder %1").arg(dir));
}

// A missing file, broken JSON and JSON that is not an object all give an empty object, so callers
// need only test for an entryId. Other read errors are thrown by readFileIfExists.
QJsonObject readFolderJson(const QString& dir) {
    QByteArray bytes;
    if (!fs::readFileIfExists(folderFile(dir), bytes)) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isObject() ? doc.object() : QJsonObject{};
}

qint64 leadingNumber(const QString& s) {
    qint64 n = 0;
    int i = 0;
    // Stopping at 18 digits keeps n below 10^18, which fits a qint64. "1700000000.M5" gives
    // 1700000000; a name without a leading digit gives -1 and so sorts first.
    for (; i < s.size() && i < 18 && s[i].isDigit(); ++i) n = n * 10 + s[i].digitValue();
    return i == 0 ? -1 : n;
}
}  // namespace

namespace detail {
QString uniqueOf(const QString& fileName) {
    const int colon = fileName.indexOf(QLatin1Char(':'));
    return colon < 0 ? fileName : fileName.left(colon);
}

QString infoFlagsOf(const QString& fileName) {
    const int at = fileName.indexOf(QLatin1String(":2,"));
    return at < 0 ? QString() : fileName.mid(at + 3);
}

QString locateMessage(const QString& folderDir, const QString& unique, const QString& remembered) {
    // The remembered path may be stale, since a change of flags or a move from new to cur renames
    // the file. It is used only if it exists and still carries the same unique part; otherwise
    // both directories are searched.
    if (!remembered.isEmpty() && QFileInfo::exists(remembered) &&
        uniqueOf(QFileInfo(remembered).fileName()) == unique)
        return remembered;
    for (const char* sub : {"cur", "new"}) {
        const QString dir = folderDir + QLatin1Char('/') + QLatin1String(sub);
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (uniqueOf(name) == unique) return dir + QLatin1Char('/') + name;
    }
    return {};
}

QString folderClassToMessageClass(const QString& folderClass) {
    const QString upper = folderClass.trimmed().toUpper();
    if (upper.isEmpty() || upper == QLatin1String("IPF.NOTE")) return QStringLiteral("IPM.Note");
    if (upper == QLatin1String("IPF.JOURNAL")) return QStringLiteral("IPM.Activity");
    // Tests ignore case, but the tail keeps the caller's spelling: " IPF.Contact " gives
    // "IPM.Contact". Journal is handled above because its message class is not a plain change of
    // prefix.
    if (upper.startsWith(QLatin1String("IPF."))) return QStringLiteral("IPM.") + folderClass.trimmed().mid(4);
    return QStringLiteral("IPM.Note");
}

}  // namespace detail

std::shared_ptr<Folder> Folder::make(const std::shared_ptr<Store>& store, const QString& dir,
                                     const QStringList& names) {
    auto data = std::make_unique<Folder::Data>();
    data->store = store;
    data->dir = dir;
    data->names = names;
    QJsonObject json = readFolderJson(dir);
    if (json.value(QStringLiteral("entryId")).toString().isEmpty()) {
        // The directories must exist first, because createExclusively writes its temporary file
        // next to the target.
        makeMaildir(dir);
        QJsonObject fresh;
        fresh.insert(QStringLiteral("entryId"), fs::randomHexId());
        fresh.insert(QStringLiteral("messageClass"), QStringLiteral("IPM.Note"));
        if (!fs::createExclusively(folderFile(dir), QJsonDocument(fresh).toJson())) {
            // The name was taken: either another process has just created the file, and its id is
            // adopted, or the file there has no usable id.
            json = readFolderJson(dir);
            if (json.value(QStringLiteral("entryId")).toString().isEmpty()) {
                // Damaged folder data: the folder gets a new id (rules find it again by its
                // path); the damaged file is kept aside, the mail is untouched.
                fs::FileLock lock(detail::lockPath(dir));
                // Checked again under the lock: another process may have repaired the file during
                // the wait, and setting its file aside would change the id a second time.
                if (readFolderJson(dir).value(QStringLiteral("entryId")).toString().isEmpty()) {
                    fs::renameFile(folderFile(dir),
                                   folderFile(dir) + QStringLiteral(".damaged-") + fs::randomHexId(4));
                    fs::createExclusively(folderFile(dir), QJsonDocument(fresh).toJson());
                }
            }
        }
        // Read back rather than taken from fresh, so processes that raced here all use the id that
        // reached the disk.
        json = readFolderJson(dir);
    }
    data->entryId = json.value(QStringLiteral("entryId")).toString();
    data->messageClass = json.value(QStringLiteral("messageClass")).toString(QStringLiteral("IPM.Note"));
    if (data->entryId.isEmpty())
        throw MailError(MailError::Code::Invalid,
                        QStringLiteral("The folder data of %1 is damaged").arg(dir));
    // openMessage calls shared_from_this, so a Folder must be owned by a shared_ptr.
    return std::shared_ptr<Folder>(new Folder(std::move(data)));
}

Folder::Folder(std::unique_ptr<Data> data) : d(std::move(data)) {}
Folder::~Folder() = default;

QString Folder::name() const { return d->names.isEmpty() ? d->store->displayName() : d->names.last(); }
QString Folder::messageClass() const { return d->messageClass; }
QString Folder::entryId() const { return d->entryId; }
QString Folder::storeEntryId() const { return d->store->entryId(); }
QStringList Folder::names() const { return d->names; }
QString Folder::directory() const { return d->dir; }
std::shared_ptr<Store> Folder::store() const { return d->store; }
bool Folder::isRoot() const { return d->names.isEmpty(); }

// A store shown as "Mail" with names Inbox and Old gives \\Mail\Inbox\Old; the root gives \\Mail.
QString Folder::path() const {
    QString path = QStringLiteral("\\\\") + d->store->displayName();
    for (const QString& n : d->names) path += QLatin1Char('\\') + n;
    return path;
}

std::vector<std::shared_ptr<Folder>> Folder::children() const {
    QDir dir(d->dir);
    if (!dir.exists())
        throw MailError(MailError::Code::NotFound, QStringLiteral("The folder %1 is gone").arg(d->dir));
    std::vector<std::pair<QString, QString>> found;  // name, directory
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (isFolderDir(info)) found.emplace_back(decodeName(info.fileName()), info.absoluteFilePath());
    // Sorts by plain character codes, not by language rules, so the order does not depend on the
    // file system.
    std::sort(found.begin(), found.end());
    std::vector<std::shared_ptr<Folder>> out;
    for (const auto& [name, path] : found) {
        QStringList names = d->names;
        names.append(name);
        // Listing may write to disk, as make() adds missing folder data, and an error in one child
        // ends the whole listing.
        out.push_back(Folder::make(d->store, path, names));
    }
    return out;
}

std::shared_ptr<Folder> Folder::addChild(const QString& name, const QString& folderClass) {
    // path() joins names with a backslash, so one inside a name would read as two levels. A slash
    // is accepted because encodeName escapes it.
    if (name.isEmpty() || name.contains(QLatin1Char('\\')))
        throw MailError(MailError::Code::Invalid, QStringLiteral("Invalid folder name \"%1\"").arg(name));
    // Held across the check and the creation, so two processes cannot both find the name free.
    // Each FileLock opens its own descriptor, so taking the same path again in here would wait
    // forever.
    fs::FileLock lock(detail::lockPath(d->dir));
    for (const auto& child : children())
        if (child->name().compare(name, Qt::CaseInsensitive) == 0)
            throw MailError(MailError::Code::Collision,
                            QStringLiteral("A folder named \"%1\" already exists").arg(child->name()));
    const QString dir = d->dir + QLatin1Char('/') + encodeName(name);
    // Catches what children() does not list, such as a plain file or a directory with neither cur
    // nor folder data.
    if (QFileInfo::exists(dir))
        throw MailError(MailError::Code::Collision,
                        QStringLiteral("A folder named \"%1\" already exists").arg(name));
    makeMaildir(dir);
    // Must be written before make() runs, which would otherwise create the data itself with the
    // class IPM.Note.
    QJsonObject json;
    json.insert(QStringLiteral("entryId"), fs::randomHexId());
    json.insert(QStringLiteral("messageClass"), detail::folderClassToMessageClass(folderClass));
    fs::createExclusively(folderFile(dir), QJsonDocument(json).toJson());
    // The new directory's own name lives in the parent, which createExclusively does not sync.
    fs::syncFolder(d->dir);
    QStringList names = d->names;
    names.append(name);
    return Folder::make(d->store, dir, names);
}

QStringList Folder::messageNames() const {
    struct Entry {
        qint64 time;
        QString unique;
    };
    std::vector<Entry> entries;
    d->fileByUnique.clear();
    for (const char* sub : {"cur", "new"}) {
        const QString dir = d->dir + QLatin1Char('/') + QLatin1String(sub);
        for (const QString& name : QDir(dir).entryList(QDir::Files)) {
            if (name.startsWith(QLatin1Char('.'))) continue;
            const QString unique = detail::uniqueOf(name);
            // A unique name found in both directories is listed once, with the file in cur.
            if (d->fileByUnique.contains(unique)) continue;
            d->fileByUnique.insert(unique, dir + QLatin1Char('/') + name);
            entries.push_back({leadingNumber(unique), unique});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Compares times as numbers, so "999.a" comes before "1000.a", which text order would
        // reverse. The name settles equal times and keeps the order stable between calls.
        return a.time != b.time ? a.time < b.time : a.unique < b.unique;
    });
    QStringList out;
    out.reserve(qsizetype(entries.size()));
    for (const Entry& e : entries) out.append(e.unique);
    return out;
}

std::shared_ptr<Message> Folder::openMessage(const QString& uniqueName) {
    if (uniqueName.isEmpty() || uniqueName.contains(QLatin1Char('/')))
        throw MailError(MailError::Code::NotFound, QStringLiteral("No message \"%1\"").arg(uniqueName));
    detail::commitIfStaged(d->dir, uniqueName);
    // A name not in the map gives an empty hint, which leads straight to the search.
    const QString file = detail::locateMessage(d->dir, uniqueName, d->fileByUnique.value(uniqueName));
    if (file.isEmpty())
        throw MailError(MailError::Code::NotFound,
                        QStringLiteral("The message %1 is no longer in %2").arg(uniqueName, path()));
    detail::PhaseTimer timer(detail::ioCounters().parseNs);
    return Message::load(shared_from_this(), uniqueName, file);
}

// Appends the name's UTF-8 bytes in hex to the folder id: "1.a" adds "312E61".
// uniqueNameFromEntryId reverses this.
QString Folder::messageEntryId(const QString& uniqueName) const {
    return d->entryId + QString::fromLatin1(uniqueName.toUtf8().toHex().toUpper());
}

QString Folder::uniqueNameFromEntryId(const QString& messageEntryId) const {
    const QString id = messageEntryId.trimmed();
    if (!id.startsWith(d->entryId, Qt::CaseInsensitive)) return {};
    const QByteArray hex = id.mid(d->entryId.size()).toLatin1();
    if (hex.isEmpty() || hex.size() % 2) return {};
    // fromHex skips characters that are not hex digits, so without this check a malformed id could
    // decode to some other name. The empty result is one openMessage refuses as not found.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    return QString::fromUtf8(QByteArray::fromHex(hex));
}

std::shared_ptr<Message> Folder::addMessage(const QByteArray& rfc822, bool read) {
    const QString unique = fs::newUniqueName();
    const QString path = d->dir + QStringLiteral("/cur/") + unique + QStringLiteral(":2,") +
                         (read ? QStringLiteral("S") : QString());
    // Written in tmp and renamed into cur, so a reader listing cur never meets half a message. The
    // name ends in ":2,S" when read and ":2," when not.
    fs::writeAtomically(path, rfc822, d->dir + QStringLiteral("/tmp"));
    return openMessage(unique);
}

}  // namespace platform::mailstore

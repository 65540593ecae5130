/*
 * Keeps a store's own data in one JSON file under the root folder's .tavrin: the entry id, the
 * registry of named-property ids and the store's properties. Opening reads or creates that file
 * and caches it in Store::Data; a named-property id or name missing from the cache sends the
 * lookup back to the file. Changes to the registry or the properties are made under store.lock:
 * the file is read again, the change merged in and the whole file replaced, so that entries added
 * by other processes survive. Property values set here wait in pending until save().
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/mailstore/Fs_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

namespace detail {
QString dataDir(const QString& folderDir) { return folderDir + QStringLiteral("/.tavrin"); }
QString metaPath(const QString& folderDir, const QString& unique) {
    return dataDir(folderDir) + QStringLiteral("/meta/") + unique + QStringLiteral(".json");
}
QString lockPath(const QString& folderDir) { return dataDir(folderDir) + QStringLiteral("/lock"); }
QString tagKey(std::uint32_t tag) {
    // Eight upper-case hex digits; made for every property read or written, so built directly.
    QString key(8, Qt::Uninitialized);
    std::uint32_t value = tags::unicodeForm(tag);
    // Digits come from the low end, so the text is filled backwards: 0x6100001F puts F at index 7,
    // 1 at index 6 and 6 at index 0. All eight places must be written, as the string starts
    // uninitialized.
    for (qsizetype i = 7; i >= 0; --i, value >>= 4) key[i] = QLatin1Char("0123456789ABCDEF"[value & 0xF]);
    return key;
}
// Only the GUID is folded to upper case; names that differ in case are different properties.
QString namedKey(const QString& guid, const QString& name) {
    return guid.toUpper() + QLatin1Char('|') + name;
}
}  // namespace detail

namespace {
QString storeFile(const QString& root) { return detail::dataDir(root) + QStringLiteral("/store.json"); }
// The lock is a file of its own because store.json itself is renamed or replaced while the lock is
// held.
QString storeLock(const QString& root) { return detail::dataDir(root) + QStringLiteral("/store.lock"); }

// A missing file gives an empty object, while one that is not a JSON object raises Invalid; open()
// relies on that code to tell damage from other errors.
QJsonObject readStoreJson(const QString& root) {
    QByteArray bytes;
    if (!fs::readFileIfExists(storeFile(root), bytes)) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw MailError(MailError::Code::Invalid,
                        QStringLiteral("The store data %1 is damaged").arg(storeFile(root)));
    return doc.object();
}

// Adds to what the object already knows and removes nothing, so it can run again after each fresh
// read.
void loadRegistry(Store::Data& d, const QJsonObject& json) {
    for (const QJsonValue& v : json.value(QStringLiteral("named")).toArray()) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toInt();
        const QString guid = o.value(QStringLiteral("guid")).toString();
        const QString name = o.value(QStringLiteral("name")).toString();
        // A missing or non-numeric id reads as 0 and is dropped here with the others outside the
        // named range.
        if (id < 0x8000 || id > 0xFFFE) continue;
        d.idsByName.insert(detail::namedKey(guid, name), id);
        d.namesById.insert(id, {guid, name});
    }
}
}  // namespace

Store::Store(std::unique_ptr<Data> data) : d(std::move(data)) {}
Store::~Store() = default;

std::shared_ptr<Store> Store::open(const ProfileStore& info, const QString& profilePath) {
    auto data = std::make_unique<Data>();
    data->info = info;
    // Without a profile path, a relative root is taken from the current directory.
    data->root = profilePath.isEmpty() ? QDir::cleanPath(QDir(info.rootPath).absolutePath())
                                       : Profile::resolve(profilePath, info.rootPath);
    if (!QDir().mkpath(detail::dataDir(data->root)))
        throw MailError(MailError::Code::Io,
                        QStringLiteral("Cannot create the store folder %1").arg(data->root));
    // Usable data, an empty object when there is none yet, nullopt when it is damaged.
    const QString root = data->root;
    auto readUsable = [&root]() -> std::optional<QJsonObject> {
        try {
            QJsonObject json = readStoreJson(root);
            // A file that parses but has no entry id counts as damaged. One created by another
            // process between the read and the exists() test also ends as nullopt, and the second
            // read under the lock then finds it usable.
            if (!json.value(QStringLiteral("entryId")).toString().isEmpty() ||
                !QFileInfo::exists(storeFile(root)))
                return json;
        } catch (const MailError& e) {
            if (e.code() != MailError::Code::Invalid) throw;
        }
        return std::nullopt;
    };
    std::optional<QJsonObject> usable = readUsable();
    if (!usable) {
        // Damaged store data: set it aside and start afresh. Records beside the folders keep
        // named values by name, so only the ids are handed out anew.
        fs::FileLock lock(storeLock(root));
        // Read again under the lock: another process may have set the damaged file aside and
        // written a new one meanwhile, which must not be renamed away.
        usable = readUsable();
        if (!usable) {
            fs::renameFile(storeFile(root),
                           storeFile(root) + QStringLiteral(".damaged-") + fs::randomHexId(4));
            usable = QJsonObject();
        }
    }
    QJsonObject json = *usable;
    if (json.value(QStringLiteral("entryId")).toString().isEmpty()) {
        QJsonObject fresh;
        fresh.insert(QStringLiteral("entryId"), fs::randomHexId());
        fs::createExclusively(storeFile(root), QJsonDocument(fresh).toJson());
        json = readStoreJson(root);  // whoever created it first decided the id
    }
    data->entryId = json.value(QStringLiteral("entryId")).toString();
    if (data->entryId.isEmpty())
        throw MailError(MailError::Code::Invalid,
                        QStringLiteral("The store data %1 has no entry id").arg(storeFile(data->root)));
    loadRegistry(*data, json);
    const QJsonObject props = json.value(QStringLiteral("properties")).toObject();
    for (auto it = props.begin(); it != props.end(); ++it)
        data->properties.insert(it.key(), it.value().toString());
    auto store = std::shared_ptr<Store>(new Store(std::move(data)));
    // The data was moved into the store above, so the root path is read through the store here.
    Folder::make(store, store->d->root, {});  // gives the root its folder data
    return store;
}

QString Store::entryId() const { return d->entryId; }
QString Store::displayName() const { return d->info.displayName; }
QString Store::rootPath() const { return d->root; }
QString Store::ownerName() const { return d->info.ownerName; }
bool Store::personalFolders() const { return d->info.personalFolders; }
bool Store::isDefault() const { return d->info.isDefault; }

std::shared_ptr<Folder> Store::rootFolder() { return Folder::make(shared_from_this(), d->root, {}); }

// An empty list gives the root itself; a name with no exactly matching child gives null. Of
// several children with the same name the last one listed is taken.
std::shared_ptr<Folder> Store::folderByNames(const QStringList& names) {
    std::shared_ptr<Folder> folder = rootFolder();
    for (const QString& name : names) {
        std::shared_ptr<Folder> next;
        for (const auto& child : folder->children())
            if (child->name() == name) next = child;
        if (!next) return {};
        folder = next;
    }
    return folder;
}

// Walks the tree depth first with a stack of its own, listing the children of each folder it
// passes, so an unknown id costs a visit to the whole store. A blank id gives null without the
// walk.
std::shared_ptr<Folder> Store::folderByEntryId(const QString& entryId) {
    const QString wanted = entryId.trimmed();
    if (wanted.isEmpty()) return {};
    std::vector<std::shared_ptr<Folder>> pending{rootFolder()};
    while (!pending.empty()) {
        std::shared_ptr<Folder> folder = pending.back();
        pending.pop_back();
        if (folder->entryId().compare(wanted, Qt::CaseInsensitive) == 0) return folder;
        for (auto& child : folder->children()) pending.push_back(child);
    }
    return {};
}

int Store::namedPropertyId(const QString& guid, const QString& name) {
    const QString key = detail::namedKey(guid, name);
    if (auto it = d->idsByName.find(key); it != d->idsByName.end()) return *it;
    // Ids once written never change, so only a miss needs the lock and a fresh read.
    fs::FileLock lock(storeLock(d->root));
    QJsonObject json = readStoreJson(d->root);
    loadRegistry(*d, json);
    if (auto it = d->idsByName.find(key); it != d->idsByName.end()) return *it;
    int next = 0x8000;
    // One above the highest id known, so gaps are not filled: with 0x8000 and 0x8002 taken the
    // next is 0x8003. Records of other processes count too, as the registry was reloaded just
    // above.
    for (auto it = d->namesById.begin(); it != d->namesById.end(); ++it) next = std::max(next, it.key() + 1);
    if (next > 0xFFFE)
        throw MailError(MailError::Code::Invalid, QStringLiteral("No named-property ids left"));
    QJsonArray named = json.value(QStringLiteral("named")).toArray();
    QJsonObject entry;
    entry.insert(QStringLiteral("id"), next);
    entry.insert(QStringLiteral("guid"), guid.toUpper());
    entry.insert(QStringLiteral("name"), name);
    named.append(entry);
    json.insert(QStringLiteral("named"), named);
    // Written before the maps are updated, so a failed write leaves no id in memory that the file
    // does not hold.
    fs::writeAtomically(storeFile(d->root), QJsonDocument(json).toJson());
    d->idsByName.insert(key, next);
    d->namesById.insert(next, {guid.toUpper(), name});
    return next;
}

// Another process may have registered the id since the last read, hence the fresh look on a miss.
// Misses are not remembered; each query for an unknown id takes the lock and reads the file.
std::optional<std::pair<QString, QString>> Store::namedPropertyName(int id) {
    if (auto it = d->namesById.find(id); it != d->namesById.end()) return *it;
    fs::FileLock lock(storeLock(d->root));
    loadRegistry(*d, readStoreJson(d->root));
    if (auto it = d->namesById.find(id); it != d->namesById.end()) return *it;
    return std::nullopt;
}

namespace {
// Named tags are recorded by name, so the per-store id never reaches a record.
std::optional<QString> storeKey(Store& store, std::uint32_t tag) {
    // The upper 16 bits are the id: 0x6100001F gives 0x6100 and is keyed by its tag, while
    // 0x8001001F gives 0x8001 and is keyed by GUID and name, without its type.
    const int id = int(tag >> 16);
    if (id < 0x8000) return detail::tagKey(tag);
    const auto name = store.namedPropertyName(id);
    if (!name) return std::nullopt;
    return detail::namedKey(name->first, name->second);
}
}  // namespace

std::optional<QString> Store::property(std::uint32_t tag) {
    if (tags::unicodeForm(tag) == tags::DisplayName) return d->info.displayName;
    const auto key = storeKey(*this, tag);
    if (!key) return std::nullopt;
    // Unsaved values come first, so a caller reads back what it has just set.
    if (auto it = d->pending.find(*key); it != d->pending.end()) return *it;
    if (auto it = d->properties.find(*key); it != d->properties.end()) return *it;
    return std::nullopt;
}

void Store::setProperty(std::uint32_t tag, const QString& value) {
    const auto key = storeKey(*this, tag);
    if (!key)
        throw MailError(MailError::Code::Invalid,
                        QStringLiteral("Unknown named property 0x%1").arg(tag, 8, 16, QLatin1Char('0')));
    d->pending.insert(*key, value);
}

// Merges the pending values into the file as it is now: keys saved by others stay, and for the
// same key the later save wins. If the write raises, pending is untouched and save() can be called
// again.
void Store::save() {
    if (d->pending.isEmpty()) return;
    fs::FileLock lock(storeLock(d->root));
    QJsonObject json = readStoreJson(d->root);
    QJsonObject props = json.value(QStringLiteral("properties")).toObject();
    for (auto it = d->pending.begin(); it != d->pending.end(); ++it) props.insert(it.key(), it.value());
    json.insert(QStringLiteral("properties"), props);
    fs::writeAtomically(storeFile(d->root), QJsonDocument(json).toJson());
    d->properties.clear();
    for (auto it = props.begin(); it != props.end(); ++it)
        d->properties.insert(it.key(), it.value().toString());
    d->pending.clear();
}

}  // namespace platform::mailstore

/*
 * Stores each hive as a JSON file and loads it afresh for every call that reads or changes it.
 * Opening and creating go through openKey, the work on an open key through withKey; both build a
 * Hive, which locks and parses the file, and look the path up in its tree. An HKEY is only a hive
 * and a path, so a key deleted by one process is noticed by the next call in another. Changes
 * under a run key are mirrored to autostart entries: setting a value saves the hive first,
 * deleting removes the entry first. The A calls convert text around the same steps.
 */
#include "platform/win/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/win/Ansi.h"
#include "platform/win/Autostart_p.h"
#include "platform/win/Folders.h"

namespace platform::win {

namespace {

struct Value {
    QString name;
    DWORD type = REG_NONE;
    QByteArray data;
};

// A key with its values and sub-keys, held by value, so removing a node removes its whole subtree.
// The pointers from child and value point into the lists and last only until that list changes.
struct Node {
    QString name;
    QList<Value> values;
    QList<Node> keys;

    Node* child(const QString& n) {
        for (Node& k : keys)
            if (k.name.compare(n, Qt::CaseInsensitive) == 0) return &k;
        return nullptr;
    }
    Value* value(const QString& n) {
        for (Value& v : values)
            if (v.name.compare(n, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }
};

// Value bytes are written as base64 because a JSON string cannot hold arbitrary bytes.
QJsonObject toJson(const Node& n) {
    QJsonArray values;
    for (const Value& v : n.values)
        values.append(QJsonObject{{QStringLiteral("name"), v.name},
                                  {QStringLiteral("type"), qint64(v.type)},
                                  {QStringLiteral("data"), QString::fromLatin1(v.data.toBase64())}});
    QJsonArray keys;
    for (const Node& k : n.keys) keys.append(toJson(k));
    return QJsonObject{
        {QStringLiteral("name"), n.name}, {QStringLiteral("values"), values}, {QStringLiteral("keys"), keys}};
}

// Rebuilds what toJson wrote; a missing member reads as empty text, type 0 or an empty list. The
// depth limit bounds the recursion: the root is depth 0, and a key at depth 512 is read without
// its sub-keys.
Node fromJson(const QJsonObject& o, int depth) {
    Node n;
    n.name = o.value(QLatin1String("name")).toString();
    for (const QJsonValue& v : o.value(QLatin1String("values")).toArray()) {
        const QJsonObject vo = v.toObject();
        n.values.append(Value{vo.value(QLatin1String("name")).toString(),
                              DWORD(vo.value(QLatin1String("type")).toInteger()),
                              QByteArray::fromBase64(vo.value(QLatin1String("data")).toString().toLatin1())});
    }
    if (depth < 512) {
        for (const QJsonValue& k : o.value(QLatin1String("keys")).toArray()) {
            Node key = fromJson(k.toObject(), depth + 1);
            // A key no path can name is dropped: listed under an empty name it would open its
            // own parent again, and a walk of the tree would never end.
            if (key.name.isEmpty() || key.name.contains(QLatin1Char('\\'))) continue;
            n.keys.append(std::move(key));
        }
    }
    return n;
}

// Skipping empty parts makes leading, trailing and doubled separators harmless:
// "\Software\\Tavrin\" gives Software and Tavrin.
QStringList splitPath(const QString& path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// Yields the normal form kept in HKEY, with single separators and none at the ends; an empty root
// path adds nothing.
QString joinPath(const QString& a, const QString& b) {
    QStringList parts = splitPath(a);
    parts += splitPath(b);
    return parts.join(QLatin1Char('\\'));
}

// The result is part of the hive's file name, so changing one of these strings would leave the
// stored hive behind unread.
QString hiveName(RegistryHive h) {
    switch (h) {
        case RegistryHive::LocalMachine:
            return QStringLiteral("HKLM");
        case RegistryHive::CurrentUser:
            return QStringLiteral("HKCU");
        case RegistryHive::ClassesRoot:
            return QStringLiteral("HKCR");
        case RegistryHive::None:
            break;
    }
    return {};
}

// One hive loaded under its lock for the length of one call.
class Hive {
public:
    // A write takes the exclusive lock before loading, so that load, change and save form one step
    // for other processes. Do not build a second Hive for the same hive while one is alive: flock
    // treats the two descriptors as separate holders, so a writer would wait for itself.
    Hive(RegistryHive hive, bool write) {
        const QString folder = ConfigFolder();
        if (folder.isEmpty() || hive == RegistryHive::None) {
            m_error = hive == RegistryHive::None ? ERROR_INVALID_HANDLE : GetLastError();
            return;
        }
        m_file = folder + QStringLiteral("/registry-") + hiveName(hive) + QStringLiteral(".json");
        // The lock sits on a file of its own because save replaces the JSON file; a lock on that
        // one would stay with the replaced file, and the next process would lock a different one.
        m_lockFd = ::open(QFile::encodeName(m_file + QStringLiteral(".lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            m_error = ErrorFromErrno(errno);
            return;
        }
        while (::flock(m_lockFd, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
        QFile f(m_file);
        // A file that cannot be opened, as before the first save, leaves the root empty.
        if (f.open(QIODevice::ReadOnly)) root = fromJson(QJsonDocument::fromJson(f.readAll()).object(), 0);
    }
    ~Hive() {
        // Closing the descriptor releases the lock, after any save made through this object.
        if (m_lockFd >= 0) ::close(m_lockFd);
    }
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    DWORD error() const { return m_error; }

    // Walks from the root one name at a time; an empty path gives the root itself. With create,
    // missing levels are appended in memory only, spelled as in the path, and last only if save
    // follows.
    Node* find(const QString& path, bool create) {
        Node* n = &root;
        for (const QString& part : splitPath(path)) {
            Node* c = n->child(part);
            if (c == nullptr) {
                if (!create) return nullptr;
                n->keys.append(Node{part, {}, {}});
                c = &n->keys.last();
            }
            n = c;
        }
        return n;
    }

    LONG save() {
        // QSaveFile writes to a temporary file and renames it over the old one in commit. An
        // earlier write error makes commit fail, so the result of write needs no check of its own.
        QSaveFile f(m_file);
        if (!f.open(QIODevice::WriteOnly)) return LONG(ERROR_ACCESS_DENIED);
        f.write(QJsonDocument(toJson(root)).toJson(QJsonDocument::Compact));
        return f.commit() ? LONG(ERROR_SUCCESS) : LONG(ERROR_ACCESS_DENIED);
    }

    Node root;

private:
    QString m_file;
    int m_lockFd = -1;
    DWORD m_error = ERROR_SUCCESS;
};

// Runs `op` on the key's node; a write saves the hive when `op` succeeded.
LONG withKey(const HKEY& key, bool write, const std::function<LONG(Node&)>& op) {
    if (!key) return LONG(ERROR_INVALID_HANDLE);
    Hive hive(key.hive, write);
    if (hive.error() != ERROR_SUCCESS) return LONG(hive.error());
    Node* n = hive.find(key.path, false);
    // The path was valid when the key was opened, so a missing node means the key has been deleted
    // since.
    if (n == nullptr) return LONG(ERROR_KEY_DELETED);
    const LONG rc = op(*n);
    // When op fails, its changes vanish with the Hive and the file stays as it was.
    if (rc != LONG(ERROR_SUCCESS) || !write) return rc;
    return hive.save();
}

LONG openKey(const HKEY& root, const QString& subKey, bool create, HKEY* result) {
    if (result == nullptr || !root) return LONG(ERROR_INVALID_PARAMETER);
    const QString path = joinPath(root.path, subKey);
    Hive hive(root.hive, create);
    if (hive.error() != ERROR_SUCCESS) return LONG(hive.error());
    // Checked before the full path, because find with create would otherwise quietly bring a
    // deleted root key back.
    if (hive.find(root.path, false) == nullptr) return LONG(ERROR_KEY_DELETED);
    if (hive.find(path, create) == nullptr) return LONG(ERROR_FILE_NOT_FOUND);
    if (create) {
        const LONG rc = hive.save();
        if (rc != LONG(ERROR_SUCCESS)) return rc;
    }
    *result = HKEY{root.hive, path};
    return LONG(ERROR_SUCCESS);
}

// Reports type and size even when the data does not fit, so the caller can retry with a larger
// buffer. Text "abc" is stored as 8 bytes: with a capacity of 4 the call sets *cbData to 8, leaves
// data untouched and returns ERROR_MORE_DATA.
LONG copyOut(const QByteArray& bytes, DWORD valueType, DWORD* typeOut, void* data, DWORD* cbData) {
    if (typeOut != nullptr) *typeOut = valueType;
    if (cbData == nullptr) return data == nullptr ? LONG(ERROR_SUCCESS) : LONG(ERROR_INVALID_PARAMETER);
    // Read first, since the next line overwrites the capacity with the size.
    const DWORD capacity = *cbData;
    *cbData = DWORD(bytes.size());
    if (data == nullptr) return LONG(ERROR_SUCCESS);
    if (capacity < DWORD(bytes.size())) return LONG(ERROR_MORE_DATA);
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    return LONG(ERROR_SUCCESS);
}

}  // namespace

// The two unnamed arguments, options and access rights, have no effect.
LONG RegOpenKeyExW(const HKEY& root, const QString& subKey, DWORD, DWORD, HKEY* result) {
    return openKey(root, subKey, false, result);
}

LONG RegCreateKeyExW(const HKEY& root, const QString& subKey, HKEY* result) {
    return openKey(root, subKey, true, result);
}

// An HKEY holds no system resource, so closing just empties this one; copies of it and keys opened
// below it go on working.
LONG RegCloseKey(HKEY& key) {
    if (!key) return LONG(ERROR_INVALID_HANDLE);
    key = HKEY{};
    return LONG(ERROR_SUCCESS);
}

LONG RegSetValueExW(const HKEY& key, const QString& valueName, DWORD type, const void* data, DWORD cbData) {
    QByteArray bytes(static_cast<const char*>(data), data == nullptr ? 0 : qsizetype(cbData));
    if (type == REG_SZ) {
        // Clearing the lowest bit drops an odd last byte, so that the text consists of whole
        // UTF-16 units: 5 bytes become 4. Null data ends up as the terminating zero alone.
        bytes.truncate(bytes.size() & ~qsizetype(1));
        if (bytes.size() < 2 || bytes.right(2) != QByteArray(2, '\0')) bytes.append(2, '\0');
    } else if (type == REG_DWORD && bytes.size() != 4) {
        // Refused before the hive is loaded, so a stored REG_DWORD set here has exactly 4 bytes.
        return LONG(ERROR_INVALID_PARAMETER);
    }
    const LONG rc = withKey(key, true, [&](Node& n) {
        // An existing value keeps its place and the spelling of its name; only type and data
        // change.
        if (Value* v = n.value(valueName)) {
            v->type = type;
            v->data = bytes;
        } else {
            n.values.append(Value{valueName, type, bytes});
        }
        return LONG(ERROR_SUCCESS);
    });
    // Reached after withKey has saved and released the hive, so a failed save leaves the autostart
    // entry alone.
    if (rc != LONG(ERROR_SUCCESS) || !detail::IsRunKey(key)) return rc;
    // A run value that is not text has no command line to start, so any entry under its name goes.
    if (type != REG_SZ) {
        detail::RemoveAutostartEntry(key.hive, valueName);
        return rc;
    }
    // The normalising above guarantees a terminating zero, which the - 1 leaves out: 8 bytes give
    // 8 / 2 - 1 = 3 characters. The text is then cut at an earlier zero; without one, indexOf
    // gives -1 and left returns the whole string.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2 - 1);
    return detail::WriteAutostartEntry(key.hive, valueName, text.left(text.indexOf(QChar(0))));
}

LONG RegQueryValueExW(const HKEY& key, const QString& valueName, DWORD* type, void* data, DWORD* cbData) {
    return withKey(key, false, [&](Node& n) {
        const Value* v = n.value(valueName);
        if (v == nullptr) return LONG(ERROR_FILE_NOT_FOUND);
        return copyOut(v->data, v->type, type, data, cbData);
    });
}

LONG RegEnumKeyExW(const HKEY& key, DWORD index, QString* name) {
    return withKey(key, false, [&](Node& n) {
        // The index counts in the list as it is at this call. Deleting a sub-key moves the later
        // ones down, so a loop that deletes while it enumerates must ask for the same index again.
        if (index >= DWORD(n.keys.size())) return LONG(ERROR_NO_MORE_ITEMS);
        if (name != nullptr) *name = n.keys[qsizetype(index)].name;
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegDeleteValueW(const HKEY& key, const QString& valueName) {
    // Done whether or not the hive turns out to hold the value.
    if (detail::IsRunKey(key)) detail::RemoveAutostartEntry(key.hive, valueName);
    return withKey(key, true, [&](Node& n) {
        for (qsizetype i = 0; i < n.values.size(); ++i) {
            if (n.values[i].name.compare(valueName, Qt::CaseInsensitive) == 0) {
                n.values.removeAt(i);
                return LONG(ERROR_SUCCESS);
            }
        }
        return LONG(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegDeleteTreeW(const HKEY& key, const QString& subKey) {
    const QStringList parts = splitPath(subKey);
    // Asked before the deletion, for the run key may lie anywhere within the tree that is about to
    // go.
    if (detail::TreeHoldsRunKey(key, subKey)) detail::RemoveAutostartEntries(key.hive);
    return withKey(key, true, [&](Node& n) {
        // With no sub-key named, the key is emptied but stays, so its handle remains usable.
        if (parts.isEmpty()) {
            n.keys.clear();
            n.values.clear();
            return LONG(ERROR_SUCCESS);
        }
        Node* parent = &n;
        // Stops one level above the target, since a node can only be removed from its parent's
        // list: for "A\B\C" parent ends at B, and C is then removed from B's keys.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            parent = parent->child(parts[i]);
            if (parent == nullptr) return LONG(ERROR_FILE_NOT_FOUND);
        }
        for (qsizetype i = 0; i < parent->keys.size(); ++i) {
            if (parent->keys[i].name.compare(parts.last(), Qt::CaseInsensitive) == 0) {
                parent->keys.removeAt(i);
                return LONG(ERROR_SUCCESS);
            }
        }
        return LONG(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegOpenKeyExA(const HKEY& root, const QByteArray& subKey, DWORD options, DWORD samDesired,
                   HKEY* result) {
    return RegOpenKeyExW(root, AnsiToString(subKey), options, samDesired, result);
}

LONG RegCreateKeyExA(const HKEY& root, const QByteArray& subKey, HKEY* result) {
    return RegCreateKeyExW(root, AnsiToString(subKey), result);
}

LONG RegSetValueExA(const HKEY& key, const QByteArray& valueName, DWORD type, const void* data,
                    DWORD cbData) {
    const QString name = AnsiToString(valueName);
    // Only text depends on the character set; other types pass through byte for byte.
    if (type != REG_SZ) return RegSetValueExW(key, name, type, data, cbData);
    QByteArray bytes(static_cast<const char*>(data), data == nullptr ? 0 : qsizetype(cbData));
    // Text ends at its first zero byte, whether or not cbData counts one.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    const QString text = AnsiToString(bytes);
    // utf16() is zero-terminated, and the + 1 includes that zero: "abc" is passed on as (3 + 1) *
    // 2 = 8 bytes.
    return RegSetValueExW(key, name, REG_SZ, text.utf16(), DWORD((text.size() + 1) * 2));
}

LONG RegQueryValueExA(const HKEY& key, const QByteArray& valueName, DWORD* type, void* data, DWORD* cbData) {
    const QString name = AnsiToString(valueName);
    // Does not go through RegQueryValueExW, because the size reported must be that of the
    // converted text: "abc" takes 8 bytes in the hive but 4 here, with its zero.
    return withKey(key, false, [&](Node& n) {
        const Value* v = n.value(name);
        if (v == nullptr) return LONG(ERROR_FILE_NOT_FOUND);
        if (v->type != REG_SZ) return copyOut(v->data, v->type, type, data, cbData);
        QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(v->data.constData()), v->data.size() / 2);
        // The stored terminator was converted along with the text, so it is cut here and a single
        // zero byte is appended after the conversion.
        const qsizetype zero = text.indexOf(QChar(0));
        if (zero >= 0) text.truncate(zero);
        QByteArray bytes;
        if (!StringToAnsi(text, bytes)) return LONG(ERROR_NO_UNICODE_TRANSLATION);
        bytes.append('\0');
        return copyOut(bytes, REG_SZ, type, data, cbData);
    });
}

LONG RegEnumKeyExA(const HKEY& key, DWORD index, QByteArray* name) {
    QString wide;
    const LONG rc = RegEnumKeyExW(key, index, &wide);
    if (rc != LONG(ERROR_SUCCESS)) return rc;
    QByteArray bytes;
    // Converted before the caller's name is touched, so a name that does not fit leaves it
    // unchanged.
    if (!StringToAnsi(wide, bytes)) return LONG(ERROR_NO_UNICODE_TRANSLATION);
    if (name != nullptr) *name = bytes;
    return LONG(ERROR_SUCCESS);
}

}  // namespace platform::win

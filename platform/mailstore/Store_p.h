// Internals shared by the store, folder and message code.
#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <memory>

#include "platform/mailstore/MailStore.h"

namespace platform::mailstore {

struct Store::Data {
    ProfileStore info;
    QString root;
    QString entryId;
    // Named-property registry, as far as this object has seen it.
    QHash<QString, int> idsByName;  // key: guid + "|" + name
    QHash<int, std::pair<QString, QString>> namesById;
    QMap<QString, QString> properties;  // as last read or saved
    QMap<QString, QString> pending;     // set since, not yet saved
};

struct Folder::Data {
    std::shared_ptr<Store> store;
    QString dir;
    QStringList names;
    QString entryId;
    QString messageClass;
    QHash<QString, QString> fileByUnique;  // from the last listing: unique name -> path
};

namespace detail {
QString dataDir(const QString& folderDir);  // folderDir + "/.tavrin"
QString metaPath(const QString& folderDir, const QString& unique);
QString lockPath(const QString& folderDir);
QString uniqueOf(const QString& fileName);     // the Maildir unique name of a file name
QString infoFlagsOf(const QString& fileName);  // the letters after ":2,"
// Where the message's file is now: the remembered path when it still exists, else a scan of
// cur/ and new/; empty when it is gone.
QString locateMessage(const QString& folderDir, const QString& unique, const QString& remembered);
// The key under which a property is recorded: "XXXXXXXX" (text tags in their Unicode form).
QString tagKey(std::uint32_t tag);
QString namedKey(const QString& guid, const QString& name);
QString folderClassToMessageClass(const QString& folderClass);
}  // namespace detail

}  // namespace platform::mailstore

#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Mime_p.h"

namespace platform::mailstore {

struct AttachmentData {
    std::weak_ptr<Message> owner;
    GMimeObject* object = nullptr;  // a reference of its own
    MimeNode node;
    QString shownName;  // the name a mail client shows when the part has none
    bool link = false;
    bool removed = false;
    QMap<QString, QString> props;       // tag key -> value, recorded beside the folder
    std::optional<QByteArray> decoded;  // the decoded contents, once asked for
    bool whole = true;                  // the decoding lost nothing (known once decoded)

    ~AttachmentData();
};

struct MessageData {
    std::shared_ptr<Folder> folder;
    QString unique;
    QString path;
    QString diskFlags;    // the info letters of the file as read
    QByteArray fileHash;  // of the file as read
    QByteArray metaHash;  // of the records as read (empty: none)
    QByteArray rawHeaders;
    GMimeMessage* mime = nullptr;
    QDateTime fileTime;

    QMap<QString, QString> named;  // named-property key -> value
    QMap<QString, QString> props;  // tag key -> value
    bool unread = true;
    int flagStatus = 0;
    int flagIcon = 0;
    std::vector<std::shared_ptr<AttachmentData>> attachments;

    bool contentDirty = false;
    bool metaDirty = false;
    bool flagsDirty = false;
    bool gone = false;
    ~MessageData();
};

}  // namespace platform::mailstore

#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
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
    std::optional<QString> formPath;    // the path a link's headers and body were last written for
    // A nameless file on the store's file system holding `decoded`, written ahead by a
    // read-ahead worker for a saved copy to take as its own; -1: none.
    int written = -1;

    ~AttachmentData();
};

// What a stat of a file tells apart: enough to see that a file is the one read, untouched.
struct FileIdentity {
    bool known = false;
    bool settled = false;  // its times were older than the look by more than their tick
    qint64 size = 0, device = 0, inode = 0, modifiedNs = 0, changedNs = 0;
    bool sameFileAs(const FileIdentity& o) const {
        return size == o.size && device == o.device && inode == o.inode && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs;
    }
};

namespace detail {
// The mode saved copies are made with, less the process's umask.
inline constexpr int kCopyMode = 0666;
// Gives up the attachment's file written ahead, or -1; its contents changed, or a save took it.
int takeWritten(AttachmentData& a);
// Writes the decoded contents ahead into a nameless file in dir, unless too many are open.
void writeAhead(AttachmentData& a, const QString& dir);

// What a stat of the file tells; unknown when it is missing.
FileIdentity identityOf(const QString& path);
// Whether the file at path still holds what was read as `read` and `bytes`.
bool unchangedSince(const QString& path, const FileIdentity& read, const QByteArray& bytes);
}  // namespace detail

// What only takes time to free of a message let go: its MIME tree, attachments and text.
struct MessageRemains {
    GMimeMessage* mime = nullptr;  // a reference of its own
    std::vector<std::shared_ptr<AttachmentData>> attachments;
    QByteArray fileBytes;

    MessageRemains() = default;
    MessageRemains(MessageRemains&& other) noexcept;
    MessageRemains& operator=(MessageRemains&&) = delete;
    ~MessageRemains();
    qint64 bytes() const;  // of the texts and decoded contents it holds
};

// Remains of messages, and attachments taken out of them, waiting to be freed by the read-ahead
// workers while they run. Once it is closed, or while it is full, remains are freed where they
// were let go.
class RemainsQueue {
public:
    // Holds this many remains at most and, beyond the first, this many bytes.
    RemainsQueue(size_t count, qint64 bytes) : m_count(count), m_bytes(bytes) {}
    // Takes the remains (leaving them empty), or leaves them to the caller.
    void offer(MessageRemains& remains);
    bool hasWaiting();
    void freeOne();
    void close();  // frees what waits, on the calling thread

private:
    std::mutex m_mutex;
    std::deque<std::pair<MessageRemains, qint64>> m_waiting;  // with their bytes
    size_t m_count;
    qint64 m_bytes;
    qint64 m_heldBytes = 0;
    bool m_closed = false;
};

struct MessageData {
    std::shared_ptr<Folder> folder;
    QString unique;
    QString path;
    QString diskFlags;     // the info letters of the file as read
    QByteArray fileBytes;  // the file as read (or as last written)
    // detail::textHash of fileBytes once taken: a read-ahead worker takes it as it reads.
    std::optional<size_t> fileHash;
    FileIdentity fileIdentity;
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
    // Why the last commit of a batch could not write this message's save.
    std::optional<MailError> commitFailure;
    std::shared_ptr<RemainsQueue> remainsQueue;  // where its remains are freed; none: here
    ~MessageData();
};

}  // namespace platform::mailstore

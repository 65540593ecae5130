// The mail store: Maildir trees listed by the profile, read and written with GMime. It keeps
// mail safe under several programs at once (per-message atomic renames, conflict detection) and
// holds the suite's own records about a message beside the folder, never in the mail itself.
// The session objects of platform/redemption are built on it; policy on what an attachment is
// lives in MimeNode.h.
//
// On disk a store is a folder tree: every mail folder holds cur/, new/, tmp/, a `.tavrin/`
// folder with its data (`folder.json`: entry id and default message class; `meta/<unique>.json`:
// the records about each message, keyed by its Maildir unique name; `lock`) and its child folders
// (directory name = folder name, "%", "/" and a leading "." percent-encoded). The store's root
// folder is the root of the tree; its `.tavrin/store.json` holds the store's entry id and
// named-property registry.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/mailstore/MailError.h"
#include "platform/mailstore/MimeNode.h"
#include "platform/mailstore/Profile.h"
#include "platform/mailstore/SaveBatch.h"

namespace platform::mailstore {

class Folder;
class Message;
class Attachment;
struct MessageData;
struct AttachmentData;

// MAPI property tags the store answers itself.
namespace tags {
constexpr std::uint32_t Subject = 0x0037001F;
constexpr std::uint32_t MessageClass = 0x001A001F;
constexpr std::uint32_t TransportHeaders = 0x007D001E;
constexpr std::uint32_t TransportHeadersW = 0x007D001F;
constexpr std::uint32_t SenderName = 0x0C1A001F;
constexpr std::uint32_t SenderAddrType = 0x0C1E001F;
constexpr std::uint32_t SenderEmail = 0x0C1F001F;
constexpr std::uint32_t DisplayBcc = 0x0E02001F;
constexpr std::uint32_t DisplayCc = 0x0E03001F;
constexpr std::uint32_t DisplayTo = 0x0E04001F;
constexpr std::uint32_t ReceivedByName = 0x0040001F;
constexpr std::uint32_t Body = 0x1000001F;
constexpr std::uint32_t DisplayName = 0x3001001F;
constexpr std::uint32_t EmailAddress = 0x3003001E;
constexpr std::uint32_t AttachFileName = 0x3704001F;
constexpr std::uint32_t AttachLongFileName = 0x3707001F;
constexpr std::uint32_t AttachPathName = 0x3708001F;
constexpr std::uint32_t AttachLongPathName = 0x370D001F;
constexpr std::uint32_t AttachMimeTag = 0x370E001F;
constexpr std::uint32_t AttachContentId = 0x3712001F;
constexpr std::uint32_t SmtpAddress = 0x39FE001E;
// Text tags are also answered in their other string type (…001E / …001F).
inline std::uint32_t unicodeForm(std::uint32_t tag) { return (tag & 0xFFFF) == 0x001E ? (tag | 1u) : tag; }
}  // namespace tags

class Store : public std::enable_shared_from_this<Store> {
public:
    // Opens (creating root and data file when missing) the store a profile lists.
    // Raises MailError Io when the root cannot be made or its data file not read or written,
    // Invalid when the data file is corrupt.
    static std::shared_ptr<Store> open(const ProfileStore& info, const QString& profilePath = {});

    QString entryId() const;
    QString displayName() const;
    QString rootPath() const;
    QString ownerName() const;
    bool personalFolders() const;
    bool isDefault() const;

    std::shared_ptr<Folder> rootFolder();
    // Null when no folder of the store has this id (blanks around it are ignored).
    std::shared_ptr<Folder> folderByEntryId(const QString& entryId);
    // The folder below the root by names, null when a level is missing.
    std::shared_ptr<Folder> folderByNames(const QStringList& names);

    // Named-property ids 0x8000..0xFFFE, created on first request and kept in the store.
    // Raises MailError Io when the registry cannot be saved, Invalid when the ids are used up.
    int namedPropertyId(const QString& guid, const QString& name);
    // The (guid, name) of an id handed out before; nullopt for an unknown id.
    std::optional<std::pair<QString, QString>> namedPropertyName(int id);

    // Store-level properties by tag (named ones by their name); kept in memory until save().
    std::optional<QString> property(std::uint32_t tag);
    void setProperty(std::uint32_t tag, const QString& value);
    void save();  // raises MailError Io

    ~Store();
    struct Data;

private:
    explicit Store(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
    friend class Folder;
    friend class Message;
};

class Folder : public std::enable_shared_from_this<Folder> {
public:
    QString name() const;
    QString messageClass() const;  // "IPM.Note" unless created otherwise
    QString entryId() const;
    QString storeEntryId() const;
    QString path() const;       // "\\" + store name + "\" + folder names
    QStringList names() const;  // the folder names below the root (empty for the root)
    QString directory() const;
    std::shared_ptr<Store> store() const;
    bool isRoot() const;

    // Child folders, ordered by name. Raises MailError Io when the folder is unreadable.
    std::vector<std::shared_ptr<Folder>> children() const;
    // Creates a child folder; the folder class ("IPF.Note", "IPF.Task", ...) gives its default
    // message class. Raises Collision when a child of that name exists (letter case ignored,
    // as the mail client does), Invalid for an empty name or one with "\", Io on disk failure.
    std::shared_ptr<Folder> addChild(const QString& name, const QString& folderClass);

    // The messages' unique names in the folder's fixed order: by the delivery time that leads a
    // Maildir unique name, then by the whole name.
    QStringList messageNames() const;
    // Opens a message by unique name; raises NotFound when it is not (or no longer) here.
    std::shared_ptr<Message> openMessage(const QString& uniqueName);
    // The entry id of a message of this folder, and the reverse (unique name, or empty).
    QString messageEntryId(const QString& uniqueName) const;
    QString uniqueNameFromEntryId(const QString& messageEntryId) const;

    // Delivers a new message (the bytes as given) into cur/ and opens it. Raises Io.
    std::shared_ptr<Message> addMessage(const QByteArray& rfc822, bool read = false);

    ~Folder();
    struct Data;

private:
    explicit Folder(std::unique_ptr<Data> data);
    // Reads (giving it one when missing) the folder data of dir. Raises Io or Invalid.
    static std::shared_ptr<Folder> make(const std::shared_ptr<Store>& store, const QString& dir,
                                        const QStringList& names);
    std::unique_ptr<Data> d;
    friend class Store;
    friend class Message;
    friend class MessageReadAhead;
};

struct Recipient {
    enum Type { To = 1, Cc = 2, Bcc = 3 };
    QString name;  // display name, or the address when it has none
    QString address;
    int type = To;
};

// A message as read from disk, with the changes made to it since; nothing reaches the disk
// before save(). Not shared between threads.
class Message : public std::enable_shared_from_this<Message> {
public:
    QString uniqueName() const;
    QString entryId() const;
    QString filePath() const;
    std::shared_ptr<Folder> folder() const;

    QString subject() const;
    // Writes the mail's own Subject header (so other mail programs see it too) at the next save.
    void setSubject(const QString& subject);
    QString senderName() const;
    QString senderAddress() const;
    QDateTime receivedTime() const;  // local wall-clock time; invalid when the mail has none
    QString receivedByName() const;
    QString rawHeaders() const;  // the raw header block, as the file holds it
    std::vector<Recipient> recipients() const;

    // A property by tag: what the suite recorded about the message first, then what the mail
    // holds; nullopt when it has none.
    std::optional<QString> property(std::uint32_t tag) const;
    void setProperty(std::uint32_t tag, const QString& value);
    std::optional<QString> namedProperty(const QString& guid, const QString& name) const;
    void setNamedProperty(const QString& guid, const QString& name, const QString& value);

    bool unread() const;
    void setUnread(bool unread);
    int flagStatus() const;  // 0 none, 1 complete, 2 flagged
    void setFlagStatus(int status);
    int flagIcon() const;  // 0 none, 1..6 colours
    void setFlagIcon(int icon);

    // Attachments in depth-first MIME order. Indexes are 0-based here.
    int attachmentCount() const;
    std::shared_ptr<Attachment> attachment(int index) const;  // null when out of range
    // Raises Invalid when out of range, and when the attachment's encoded bytes cannot be read
    // back whole (no copy of it can be complete, so it stays). Taking a part out of a
    // multipart/signed takes the signature with it: the signed container gives way to its
    // content, which no longer matches the signature.
    void removeAttachment(int index);
    // Reads the file's bytes now. File name = the path's last component; the display name is
    // kept when it differs. Raises Io when the file cannot be read.
    std::shared_ptr<Attachment> addAttachmentByValue(const QString& path, const QString& displayName);
    // Stores only the path (the file need not exist), as a link part of the detached form.
    std::shared_ptr<Attachment> addAttachmentByReference(const QString& path, const QString& displayName);
    // Attaches a message as message/rfc822 (fixtures, demo). Raises Invalid when it does not parse.
    std::shared_ptr<Attachment> addEmbeddedMessage(const QByteArray& rfc822, const QString& fileName);

    bool isDirty() const;
    // Writes what changed: text through tmp/ and a rename, flags by rename, records beside
    // the folder. Unchanged → nothing written. Raises NotFound when the message vanished or
    // was moved (by anyone, this object included), Conflict when its file or records changed
    // on disk since they were read, Io on disk failure; the message on disk is then unchanged.
    // In a SaveBatch the checks are made now and the writing is finished at its commit.
    void save();
    // Both save pending changes first and carry the records along. Raise as save() does.
    // `beforeItAppears` (when given) runs with the copy's unique name once its records are in
    // place and before its file appears in the target.
    std::shared_ptr<Message> copyTo(Folder& target,
                                    const std::function<void(const QString& unique)>& beforeItAppears = {});
    std::shared_ptr<Message> moveTo(Folder& target);  // this object is gone afterwards

    // The message as it would be written now.
    QByteArray serialize() const;

    ~Message();

private:
    explicit Message(std::unique_ptr<MessageData> data);
    void stage(SaveBatch::State& batch, const QString& current);
    void saveDurably();
    static std::shared_ptr<Message> load(const std::shared_ptr<Folder>& folder, const QString& unique,
                                         const QString& path);
    // Whether the file and the records are still those read (one stat when settled).
    bool unchangedOnDisk() const;
    std::unique_ptr<MessageData> d;
    friend class Folder;
    friend class Attachment;
    friend class MessageReadAhead;
};

// An attachment of a message; a view onto the message's state in memory.
class Attachment {
public:
    int type() const;  // AttachMethod
    bool isLink() const;
    // The file name as a mail client shows it: control and bidirectional characters removed;
    // for a part without one, an attached message's subject with ".eml", any other part
    // "Part ", its number in the tree and the extension of its type (a PNG image second in the
    // first multipart: number 1.2, extension ".png").
    QString fileName() const;
    QString displayName() const;  // the recorded display name, else the file name
    QString contentId() const;    // without angle brackets
    QString contentType() const;
    QString linkPath() const;  // long path name, else short path name; links only
    qint64 size() const;       // decoded bytes
    QByteArray contents() const;
    // Replaces the bytes (the part keeps its type and name). Raises Invalid once removed.
    // The mime tag (AttachMimeTag) may carry parameters ("text/plain; charset=utf-16le"); it
    // becomes the part's content type, its name kept.
    void setContents(const QByteArray& bytes);
    // By tag: file names, display name, content id, path names, mime tag, and any tag put before.
    std::optional<QString> property(std::uint32_t tag) const;
    void setProperty(std::uint32_t tag, const QString& value);
    // Writes the contents to path (replacing a file there) through a temporary file renamed
    // over it; raises Io on any failure and then leaves no partial file, also when a symbolic
    // link stands at path (it is never written through); Invalid once removed.
    void saveAsFile(const QString& path) const;
    bool isRemoved() const;
    // Whether both views show one part of one message.
    bool sameAs(const Attachment& other) const;

    ~Attachment();

private:
    friend class Message;
    explicit Attachment(std::shared_ptr<AttachmentData> data);
    MessageData& owner() const;  // raises Invalid once removed
    std::shared_ptr<AttachmentData> d;
};

}  // namespace platform::mailstore

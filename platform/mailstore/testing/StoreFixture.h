// Test fixture: a mail profile with stores built from a short description, for the tests of any
// folder. Link target `platform_mailstore_fixture`.
//
//   using namespace platform::mailstore::testing;
//   StoreFixture fx({{.displayName = "Personal Folders",
//                     .folders = {{.path = "Inbox",
//                                  .messages = {{.subject = "Report",
//                                                .attachments = {{.fileName = "a.pdf", .data = "%PDF"},
//                                                                {.kind = FixtureAttachment::Inline,
//                                                                 .fileName = "logo.png", .contentId =
//                                                                 "logo@x"}}}}},
//                                 {.path = "Inbox\\Projects"}}}});
//   // platform::com::CreateDispatch("Redemption.RDOSession", ...) then logs on to this profile.
//   QString store = fx.storeEntryId("Personal Folders");
//   QString inbox = fx.folderEntryId("Personal Folders\\Inbox");
//   auto msg = fx.message("Personal Folders\\Inbox", 0);   // mailstore view, in Items order
//
// The stores live in a fresh folder under the config folder (TAVRIN_CONFIG_DIR, which the shared
// test main makes private per test process), and the profile file `profile.ini` of that config
// folder lists them; both are removed when the fixture is destroyed. Messages of a folder are in
// the order given (their received times, default 2024-03-01 09:00 plus one minute per message,
// lead their unique names). Folder paths below use "\" and begin with the store's display name,
// as the suite's rules keep them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/mailstore/MailStore.h"

namespace platform::mailstore::testing {

struct FixtureAttachment {
    enum Kind {
        File,      // a part with a file name and an attachment disposition
        Inline,    // an inline part of a multipart/related body, with a content id
        Embedded,  // message/rfc822; data = the inner message (empty: a small one)
        Link,      // a link the suite made earlier (recorded as such); linkPath = the saved file
        Forged,    // a part of an incoming mail that looks like a link (detached-form headers)
    };
    Kind kind = File;
    QString fileName{};
    QByteArray data = "sample data";
    QString contentType{};  // empty: from the file name
    QString contentId{};    // Inline: without angle brackets
    QString linkPath{};     // Link and Forged: the path the part names
    QString displayName{};  // recorded display name when it differs from the file name
};

struct FixtureMessage {
    QString subject = QStringLiteral("Test message");
    QString from = QStringLiteral("Ann Archer <ann@example.com>");
    QStringList to = {QStringLiteral("Bob Baker <bob@example.com>")};
    QStringList cc{};
    QDateTime received{};  // invalid: 2024-03-01 09:00 local plus one minute per message
    QString body = QStringLiteral("Hello,\nplease find the files attached.\n");
    bool read = false;
    int flagStatus = 0;
    int flagIcon = 0;
    QString senderAddressType{};               // recorded sender address type, e.g. "EX" (default "SMTP")
    QString receivedByName{};                  // recorded received-by name
    QMap<QString, QString> namedProperties{};  // names in PS_PUBLIC_STRINGS -> values
    QList<FixtureAttachment> attachments{};
    QByteArray raw{};  // when set: the file's bytes exactly; the fields above but
                       // read / flags / records are ignored
};

struct FixtureFolder {
    QString path{};  // below the store's root, e.g. "Inbox\\Projects"
    QString folderClass = QStringLiteral("IPF.Note");
    QList<FixtureMessage> messages{};
};

struct FixtureStore {
    QString displayName = QStringLiteral("Personal Folders");
    QList<FixtureFolder> folders{};
    bool isDefault = true;
    QString ownerName{};  // the store's received-by name; empty by default
};

inline constexpr const char* PublicStrings = "{00020329-0000-0000-C000-000000000046}";

class StoreFixture {
public:
    // Builds everything at once; raises MailError when the disk refuses.
    explicit StoreFixture(const QList<FixtureStore>& stores, const QList<AddressEntry>& addressBook = {});
    ~StoreFixture();
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;

    QString profilePath() const;
    QString root() const;  // the folder that holds the stores
    QString addressBookPath() const;

    std::shared_ptr<Store> store(const QString& displayName) const;
    QString storeEntryId(const QString& displayName) const;
    // path: store display name, "\", folder names; null / empty when missing.
    std::shared_ptr<Folder> folder(const QString& path) const;
    QString folderEntryId(const QString& path) const;
    QStringList messageEntryIds(const QString& folderPath) const;
    std::shared_ptr<Message> message(const QString& folderPath, int index) const;  // 0-based
    QString messageFile(const QString& folderPath, int index) const;

    // Adds one message to a folder of the fixture (made when missing) after construction;
    // null for raw bytes that do not read as a message.
    std::shared_ptr<Message> addMessage(const QString& folderPath, const FixtureMessage& message);

    // The RFC 5322 text of a message description (without its recorded parts: links, markers).
    static QByteArray buildMessage(const FixtureMessage& message, const QDateTime& received);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

}  // namespace platform::mailstore::testing

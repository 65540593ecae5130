#include "common/outlook/OrbanelOutlookFile.h"

#include <QDir>
#include <QUuid>

#include "common/outlook/RdoDispatch.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

const QString kInstallHint =
    QStringLiteral(". Please make sure Outlook is installed and configured properly.");
const QString kPublicStrings = QStringLiteral("{00020329-0000-0000-C000-000000000046}");

// Session members.
constexpr platform::com::DISPID kSessionLoggedOn = 2;
constexpr platform::com::DISPID kSessionLogon = 4;
constexpr platform::com::DISPID kSessionAddressBook = 8;
constexpr platform::com::DISPID kSessionLogoff = 18;
// Store members.
constexpr platform::com::DISPID kStoreGetIDsFromNames = 2;
constexpr platform::com::DISPID kStoreFields = 3;
constexpr platform::com::DISPID kStoreSave = 6;
// Address book and its selection.
constexpr platform::com::DISPID kAddressBookShowAddressBook = 10;
constexpr platform::com::DISPID kEntriesCount = 80;
constexpr platform::com::DISPID kEntriesItem = 0;

constexpr std::int32_t kUnicodeType = 0x1F;

QString systemTempFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/tavrin/tmp");
}

}  // namespace

COrbanelOutlookFile::COrbanelOutlookFile() : tempFolder(systemTempFolder()) {
    if (!tempFolder.endsWith(QLatin1Char('/'))) tempFolder += QLatin1Char('/');
}

COrbanelOutlookFile::~COrbanelOutlookFile() {
    currentFolderPath.clear();
    currentStoreStamp.clear();
    tempFolder.clear();
    stampsSeen.clear();
    currentFolder.release();
    currentStore.release();
    session.release();
}

bool COrbanelOutlookFile::Logon(QString& errorText) {
    session.release();

    DispatchRef created;
    platform::com::HRESULT code = platform::com::S_OK;
    bool ok = false;
    try {
        ok = platform::com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), created, &code);
    } catch (const std::exception&) {
        errorText = QStringLiteral("CreateDispatch Failed") + kInstallHint;
        return false;
    }
    if (!ok) {
        QString reason = platform::com::errorMessage(code).left(255);
        reason.remove(QLatin1Char('\r'));
        reason.remove(QLatin1Char('\n'));
        errorText = reason + kInstallHint;
        return false;
    }
    if (created.isNull()) {
        errorText = QStringLiteral("CreateDispatch Failed") + kInstallHint;
        return false;
    }

    session = created;
    try {
        session.call(kSessionLogon, InvokeKind::Method,
                     {Variant::omitted(), Variant::omitted(), Variant::omitted(), Variant::omitted(),
                      Variant::fromI4(0), Variant::fromI4(1)});
    } catch (const ComError&) {
        session.release();
        errorText = QStringLiteral("Logon failed") + kInstallHint;
        return false;
    }
    return true;
}

void COrbanelOutlookFile::Logoff() {
    if (session.isNull()) return;
    try {
        bool loggedOn = false;
        session.getProperty(kSessionLoggedOn, loggedOn);
        if (loggedOn) session.call(kSessionLogoff, InvokeKind::Method);
    } catch (const ComError&) {
        // A session that cannot say or cannot log off is forgotten all the same.
    }
    session.release();
}

QString COrbanelOutlookFile::GetStoreStamp(const DispatchRef& store) {
    std::int32_t tag = 0;
    QString stamp;
    try {
        Variant id;
        store.invoke(kStoreGetIDsFromNames, InvokeKind::Method,
                     {Variant::fromString(kPublicStrings), Variant::fromString(QStringLiteral("WOLPPstId"))},
                     id);
        tag = id.toI4() | kUnicodeType;
    } catch (const ComError&) {
        return {};
    }
    try {
        Variant value;
        store.invoke(kStoreFields, InvokeKind::PropertyGet, {Variant::fromI4(tag)}, value);
        if (value.isString()) stamp = value.rawString();
    } catch (const ComError&) {
        return {};
    }

    if (stamp.isEmpty() || IsKnownStoreStamp(stamp)) {
        stamp = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        try {
            store.putProperty(kStoreFields, {Variant::fromI4(tag), Variant::fromString(stamp)});
        } catch (const ComError&) {
            // The stamp still tells the stores of this listing apart; it is written next time.
        }
        try {
            store.call(kStoreSave, InvokeKind::Method);
        } catch (const ComError&) {
            // As above: an unsaved stamp is renewed at a later listing.
        }
    }

    if (!stamp.isEmpty()) stampsSeen.append(stamp);
    return stamp;
}

bool COrbanelOutlookFile::IsKnownStoreStamp(const QString& stamp) const {
    return stampsSeen.contains(stamp, Qt::CaseSensitive);
}

QString COrbanelOutlookFile::MessageClassToFolderClass(const QString& messageClass) {
    static const struct {
        const char* messageClass;
        const char* folderClass;
    } kClasses[] = {
        {"IPM.ACTIVITY", "IPF.Journal"}, {"IPM.STICKYNOTE", "IPF.StickyNote"},
        {"IPM.CONTACT", "IPF.Contact"},  {"IPM.APPOINTMENT", "IPF.Appointment"},
        {"IPM.TASK", "IPF.Task"},        {"IPM.JOURNAL", "IPF.Journal"},
    };
    const QString upper = messageClass.toUpper();
    for (const auto& entry : kClasses) {
        if (upper == QLatin1String(entry.messageClass)) return QString::fromLatin1(entry.folderClass);
    }
    return QStringLiteral("IPF.Note");
}

int COrbanelOutlookFile::GetFolderImage(const QString& folderClass, const QString& folderName) {
    const QString upper = folderClass.toUpper();
    if (upper.contains(QLatin1String("IPF.NOTE"))) {
        static const struct {
            const char* name;
            int image;
        } kMailFolders[] = {
            {"Inbox", 3},      {"Outbox", 6}, {"Junk E-Mail", 13},
            {"sent items", 7}, {"drafts", 2}, {"Deleted Items", 11},
        };
        for (const auto& entry : kMailFolders) {
            if (folderName.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.image;
        }
        return 10;
    }
    if (upper.contains(QLatin1String("IPF.TASK"))) return 8;
    if (upper.contains(QLatin1String("IPF.CONTACT"))) return 9;
    if (upper.contains(QLatin1String("IPF.APPOINT"))) return 1;
    if (upper.contains(QLatin1String("IPF.STICKY"))) return 5;
    if (upper.contains(QLatin1String("IPF.JOURNA"))) return 4;
    return 10;
}

int COrbanelOutlookFile::SelectAddresses(std::uint32_t owner, QStringList& addresses) {
    DispatchRef addressBook;
    DispatchRef picked;
    try {
        session.getProperty(kSessionAddressBook, addressBook);
        if (addressBook.isNull()) return 0;
        Variant result;
        addressBook.invoke(
            kAddressBookShowAddressBook, InvokeKind::Method,
            {Variant::fromString(QStringLiteral("Administrator; Postmaster; Helpdesk; Webmaster")),
             Variant::fromString(QStringLiteral("Select allowed addresses")),
             Variant::fromString(QStringLiteral("tpgaolur")), Variant::fromString(QStringLiteral("yhythz")),
             Variant::fromI4(1), Variant::fromString(QStringLiteral("Addresses")),
             Variant::fromString(QStringLiteral("yrcjfzdjhfdymfh")),
             Variant::fromString(QStringLiteral("qmjxupoyifkc")),
             Variant::fromI4(static_cast<std::int32_t>(owner))},
            result);
        picked = result.toDispatch();
    } catch (const ComError&) {
        return 0;
    }
    if (picked.isNull()) return 0;

    // The picked entries are read whole before any is handed over, so a selection that fails
    // half-way leaves the caller's list as it was.
    QStringList texts;
    try {
        std::int32_t count = 0;
        picked.getProperty(kEntriesCount, count);
        for (std::int32_t i = 1; i <= count; ++i) {
            DispatchRef entry;
            picked.getProperty(kEntriesItem, entry, {Variant::fromI4(i)});
            if (entry.isNull()) return 0;
            texts.append(CRdoDispatch::GetString7(entry));
        }
    } catch (const ComError&) {
        return 0;
    }
    addresses.append(texts);
    return 1;
}

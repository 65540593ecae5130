/*
 * Builds a store of known messages and runs the real engine over one folder at a time, so that
 * tests start from what a rule leaves behind. The constructor fills the store, Process applies a
 * rule to a folder, and the entry and hand-over helpers then describe that folder by path and
 * identifiers. Results are judged from outside: Python's email package reads the message file and
 * prints one line per attachment, in the same form that OriginalLine gives for the expected bytes.
 */
#include "VelkoRunNowPro/tests/RestoreFixture.h"

#include <QCryptographicHash>
#include <QProcess>

#include "common/engine/MessageMarkers.h"

using namespace platform::mailstore::testing;

namespace {

// The subject doubles as the tag of the attachments, so their bytes tell which message they came
// from.
FixtureMessage Mail(const QString& subject) {
    FixtureMessage m;
    m.subject = subject;
    m.attachments = OriginalAttachments(subject);
    return m;
}

}  // namespace

// The tag goes into the bytes of all three attachments and into the picture's content id, so one
// put back into the wrong message shows up as a different hash.
QList<FixtureAttachment> OriginalAttachments(const QString& tag) {
    FixtureAttachment pdf;
    pdf.fileName = QStringLiteral("report.pdf");
    pdf.data = "%PDF-1.4 report of " + tag.toUtf8() + QByteArray(300, 'x');
    FixtureAttachment text;
    text.fileName = QStringLiteral("notes.txt");
    text.data = "notes of " + tag.toUtf8() + "\r\nsecond line\r\n";
    FixtureAttachment picture;
    picture.kind = FixtureAttachment::Inline;
    picture.fileName = QStringLiteral("logo.png");
    picture.data = QByteArray("\x89PNG\r\n\x1a\n", 8) + tag.toUtf8() + QByteArray(64, '\0');
    picture.contentId = QStringLiteral("logo.") + tag + QStringLiteral("@example.com");
    return {pdf, text, picture};
}

ProcessedStore::ProcessedStore(const QStringList& folders, int messages)
    : fx([&] {
          FixtureStore store;
          store.displayName = kRestoreStore;
          for (const QString& name : folders) {
              FixtureFolder folder;
              folder.path = name;
              // Subjects come from the last part of the folder path plus the index: "Work\Mail"
              // with two messages gives "Mail0" and "Mail1".
              for (int i = 0; i < messages; ++i)
                  folder.messages.append(Mail(name.section(QLatin1Char('\\'), -1) + QString::number(i)));
              store.folders.append(folder);
          }
          return QList<FixtureStore>{store};
      }()) {}

ProcessedStore::~ProcessedStore() = default;

void ProcessedStore::Process(const QString& folder, Leave leave, bool zipped) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Keep ") + folder;
    rule.targetPage.targetFolder = target.filePath(folder.section(QLatin1Char('\\'), -1));
    rule.actionPage.flagColour = 8;
    rule.actionPage.deleteAttachments = 1;
    rule.actionPage.leaveShortcut = leave == Leave::Link;
    rule.actionPage.leaveTextDescription = leave == Leave::Description;
    // The fixture's attachments are smaller than a kilobyte, so the minimum size is set to 0 for
    // them to be compressed.
    if (zipped) {
        rule.archivePage.compress = 1;
        rule.archivePage.minSizeKb = 0;
        rule.archivePage.zipPassword = QStringLiteral("pa55 word");
    }
    ST_RUN_OPTIONS options;
    options.ignoreProcessed = 0;
    // The processor points to the rule and the options, and the session points to the processor,
    // so they are declared in this order and destroyed in reverse.
    COutlookMailProcessor processor;
    processor.rule = &rule;
    processor.runContext->runOptions = &options;
    COrbanelOutlookFile session;
    session.processor = &processor;
    QString error;
    if (!session.Logon(error) || !session.OpenStore(fx.storeEntryId(kRestoreStore))) return;
    QString folderId = fx.folderEntryId(FolderPath(folder));
    platform::com::DispatchRef opened;
    // The folder is opened by its path below the store with a closing backslash, while SetLocation
    // gets the full path that starts with the store's name.
    session.OpenFolder(folder + QLatin1Char('\\'), opened, QString(), folderId);
    processor.SetLocation(FolderPath(folder), folderId, fx.storeEntryId(kRestoreStore));
    COrbanelOutlookFile::ProcessFolder(&session, opened, nullptr, nullptr);
    session.Logoff();
}

ST_SELECTED_STORE_PATH_DEAILS ProcessedStore::Entry(const QString& folder) const {
    ST_SELECTED_STORE_PATH_DEAILS entry;
    entry.SetFolderPath(FolderPath(folder));
    entry.SetStoreEntryID(fx.storeEntryId(kRestoreStore));
    entry.SetFolderEntryID(fx.folderEntryId(FolderPath(folder)));
    return entry;
}

ST_HANDOVER_FOLDER ProcessedStore::HandOver(const QString& folder) const {
    return {fx.storeEntryId(kRestoreStore), fx.folderEntryId(FolderPath(folder)), FolderPath(folder)};
}

// The layout and the lower-case hex SHA-1 must match the script's last print, since tests compare
// the two texts.
QString OriginalLine(const QString& name, const QString& contentId, const QByteArray& bytes) {
    return name + QLatin1Char('|') + contentId + QLatin1Char('|') +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QStringList AttachmentsAsMailReadersSeeThem(const QString& messageFile, QString* error) {
    // Parts with neither a name nor a content id, such as message bodies, are skipped. Links and
    // descriptions are reported by kind, before any bytes are hashed, and the angle brackets
    // around a content id are removed.
    static const char* kScript = R"(
import email, email.policy, hashlib, sys
with open(sys.argv[1], 'rb') as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for part in msg.walk():
    if part.is_multipart():
        continue
    name = part.get_filename()
    cid = (part.get('Content-ID') or '').strip().strip('<>')
    if not name and not cid:
        continue
    if part.get('X-Mozilla-External-Attachment-URL'):
        print('link'); continue
    if name == 'Tavrin attachment info.txt':
        print('description'); continue
    data = part.get_payload(decode=True) or b''
    print('%s|%s|%s' % (name or '', cid, hashlib.sha1(data).hexdigest()))
)";
    QProcess python;
    // With -c, Python sets sys.argv[0] to "-c", so the message file arrives as sys.argv[1].
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kScript), messageFile});
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        if (error) *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// TavrinDemoStore: gives a fresh user profile a demo mail store to try the suite on.
//   TavrinDemoStore [config folder]
//   TavrinDemoStore forward <folder> [config folder]   queues a forward of a mail of <folder>
// Does nothing when the profile file already exists; otherwise writes two stores (a few
// realistic messages: documents, an inline image, a forwarded message, non-ASCII names) and an
// address book into the config folder (default: the user's private config folder).
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/demo/QueueForward.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/win/Folders.h"

using namespace platform::mailstore;
using namespace platform::mailstore::testing;

namespace {
// Draws a framed 160 by 90 picture with the text in its middle and returns it encoded; the format
// is the name of a Qt image writer, here PNG or JPG.
QByteArray image(const char* format, QColor colour, const QString& text) {
    QImage img(160, 90, QImage::Format_RGB32);
    img.fill(colour);
    QPainter painter(&img);
    painter.setPen(Qt::white);
    painter.drawRect(4, 4, 151, 81);
    painter.drawText(img.rect(), Qt::AlignCenter, text);
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// The title goes into a PDF literal string as it stands, so it must not hold a backslash or an
// unbalanced parenthesis. Characters outside Latin-1 are lost in the conversion.
QByteArray pdf(const QString& title) {
    const QByteArray t = title.toLatin1();
    return "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
           "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
           "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 300 144] /Contents 4 0 R>> endobj\n"
           "4 0 obj <</Length 44>> stream\nBT /F1 18 Tf 20 70 Td (" +
           t +
           ") Tj ET\nendstream endobj\n"
           "trailer <</Root 1 0 R>>\n%%EOF\n";
}

// Semicolons separate the fields and the point groups thousands, as in German spreadsheets, so
// 12.400 is twelve thousand four hundred. The two literals join into one text whose header row has
// three columns.
QByteArray csv() {
    return QStringLiteral(
               "Region;Umsatz März;Umsatz "
               "April\nNord;12.400;13.950\nSüd;9.870;11.020\nÖsterreich;4.310;4.880\n")
        .toUtf8();
}

// An empty but valid zip archive is enough for the file-type filters.
QByteArray emptyZip() { return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'); }

// A local time in March 2024; the other dates have to be written out in full.
QDateTime at(int day, int hour, int minute) { return QDateTime(QDate(2024, 3, day), QTime(hour, minute)); }

// Writes the message straight into the folder's cur/, without going through the store's message
// code. The folder must therefore exist already, as addChild leaves it.
void deliver(Folder& folder, const FixtureMessage& m) {
    static int delivered = 0;
    // Seconds alone could repeat, so a counter is added. It runs on across folders and stores: the
    // five mails of the personal store get demo1 to demo5 and the archived one demo6.
    const QString unique =
        QStringLiteral("%1.demo%2.tavrin").arg(m.received.toSecsSinceEpoch()).arg(++delivered);
    // Maildir keeps the state in the file name after ":2,": a read message ends in ":2,S", an
    // unread one in ":2," with no letter.
    const QString file = folder.directory() + QStringLiteral("/cur/") + unique + QStringLiteral(":2,") +
                         (m.read ? QStringLiteral("S") : QString());
    // QSaveFile writes to a temporary file and renames it at commit(), so a failure part way
    // leaves no half-written mail under the final name.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(StoreFixture::buildMessage(m, m.received)) < 0 ||
        !out.commit())
        throw MailError(MailError::Code::Io, QStringLiteral("Cannot write %1").arg(file));
}

// The folder class defaults to mail; the calendar, contacts and tasks folders pass their own.
std::shared_ptr<Folder> child(Folder& parent, const QString& name,
                              const QString& folderClass = QStringLiteral("IPF.Note")) {
    return parent.addChild(name, folderClass);
}

// Makes the folders first and then delivers five mails, four into the inbox and one into its
// project subfolder. QueueForward looks up Drafts and Outbox by exactly these names, so renaming
// them here would make it create a second pair.
void fillPersonal(Store& store) {
    auto root = store.rootFolder();
    auto inbox = child(*root, QStringLiteral("Inbox"));
    auto projects = child(*inbox, QStringLiteral("Projekte Nordvik"));
    child(*root, QStringLiteral("Sent Items"));
    child(*root, QStringLiteral("Drafts"));
    child(*root, QStringLiteral("Deleted Items"));
    child(*root, QStringLiteral("Outbox"));
    child(*root, QStringLiteral("Junk E-Mail"));
    child(*root, QStringLiteral("Saved attachments"));
    child(*root, QStringLiteral("Calendar"), QStringLiteral("IPF.Appointment"));
    child(*root, QStringLiteral("Contacts"), QStringLiteral("IPF.Contact"));
    child(*root, QStringLiteral("Tasks"), QStringLiteral("IPF.Task"));

    // Accented letters stand in the subject, the sender, a recipient, the body and one attachment
    // name, so both header encoding and file naming are exercised.
    deliver(*inbox,
            {.subject = QStringLiteral("Quartalszahlen Q1 – bitte prüfen"),
             .from = QStringLiteral("\"Åsa Lindqvist\" <asa.lindqvist@nordvik.example>"),
             .to = {QStringLiteral("Dana Reyes <dana.reyes@example.com>")},
             .cc = {QStringLiteral("\"Jörg Müller\" <joerg.mueller@nordvik.example>")},
             .received = at(4, 8, 12),
             .body = QStringLiteral(
                 "Hallo Dana,\n\nanbei die Zahlen für das erste Quartal und der Bericht.\n\nGrüße\nÅsa\n"),
             .attachments = {{.fileName = QStringLiteral("Quartalsbericht Q1 2024.pdf"),
                              .data = pdf(QStringLiteral("Quartalsbericht Q1"))},
                             {.fileName = QStringLiteral("Umsätze März.csv"), .data = csv()}}});
    // The picture has the Inline kind and a content id, the handle by which mail refers to a part
    // of itself, unlike the plain attachments above.
    deliver(*inbox,
            {.subject = QStringLiteral("Newsletter March: new office in Malmö"),
             .from = QStringLiteral("Nordvik News <news@nordvik.example>"),
             .to = {QStringLiteral("dana.reyes@example.com")},
             .received = at(5, 7, 30),
             .body = QStringLiteral("Our new office in Malmö opens on 1 April. See the picture below.\n"),
             .attachments = {{.kind = FixtureAttachment::Inline,
                              .fileName = QStringLiteral("office.png"),
                              .data = image("PNG", QColor(30, 90, 160), QStringLiteral("Malmö office")),
                              .contentId = QStringLiteral("office-image@nordvik.example")}}});
    // This mail is not delivered itself. It is serialized into the data of the attachment below,
    // so the embedded copy keeps its own sender, recipient and time.
    FixtureMessage contract{
        .subject = QStringLiteral("Contract draft v3"),
        .from = QStringLiteral("\"Zoë Martin\" <zoe.martin@legal.example>"),
        .to = {QStringLiteral("\"Jörg Müller\" <joerg.mueller@nordvik.example>")},
        .received = at(6, 15, 2),
        .body = QStringLiteral("Jörg, here is the third draft with the changes we discussed.\n"),
        .attachments = {{.fileName = QStringLiteral("Vertrag_Entwurf_v3.docx"), .data = emptyZip()}}};
    // Received at 16:45, after the 15:02 of the mail it carries, and sent by that mail's
    // recipient, so the two read as a real forward.
    deliver(*inbox, {.subject = QStringLiteral("Fwd: Contract draft v3"),
                     .from = QStringLiteral("\"Jörg Müller\" <joerg.mueller@nordvik.example>"),
                     .to = {QStringLiteral("Dana Reyes <dana.reyes@example.com>")},
                     .received = at(6, 16, 45),
                     .body = QStringLiteral("Dana, see the forwarded draft below. Can you file it?\n"),
                     .attachments = {{.kind = FixtureAttachment::Embedded,
                                      .fileName = QStringLiteral("Contract draft v3.eml"),
                                      .data = StoreFixture::buildMessage(contract, contract.received)}}});
    // The first letter of the sender's name lies outside Latin-1, so this header cannot be written
    // in that character set. The two photos differ in colour and label, which makes a mix-up
    // visible.
    deliver(*projects,
            {.subject = QStringLiteral("Fotos von der Baustellenbegehung"),
             .from = QStringLiteral("\"Łukasz Nowak\" <lukasz.nowak@bau.example>"),
             .to = {QStringLiteral("Dana Reyes <dana.reyes@example.com>"),
                    QStringLiteral("\"Åsa Lindqvist\" <asa.lindqvist@nordvik.example>")},
             .received = at(7, 11, 20),
             .body = QStringLiteral("Die Fotos vom Dienstag, dazu die Unterlagen als Archiv.\n"),
             .attachments = {{.fileName = QStringLiteral("Baustelle Süd 01.jpg"),
                              .data = image("JPG", QColor(120, 90, 40), QStringLiteral("Süd 01"))},
                             {.fileName = QStringLiteral("Baustelle Süd 02.jpg"),
                              .data = image("JPG", QColor(60, 110, 50), QStringLiteral("Süd 02"))},
                             {.fileName = QStringLiteral("Projektunterlagen.zip"), .data = emptyZip()}}});
    // The one mail of this store explicitly marked read, so its file name ends in the letter S; it
    // has no attachments.
    deliver(*inbox, {.subject = QStringLiteral("Re: Lunch on Friday?"),
                     .from = QStringLiteral("Bob Baker <bob.baker@example.com>"),
                     .to = {QStringLiteral("Dana Reyes <dana.reyes@example.com>")},
                     .received = at(8, 9, 5),
                     .body = QStringLiteral("Friday at noon works for me.\n"),
                     .read = true});
}

// A second store with a single folder and mail, so that code working across stores has something
// to find.
void fillArchive(Store& store) {
    auto root = store.rootFolder();
    auto old = child(*root, QStringLiteral("2023"));
    deliver(*old, {.subject = QStringLiteral("Jahresabschluss 2023"),
                   .from = QStringLiteral("\"Åsa Lindqvist\" <asa.lindqvist@nordvik.example>"),
                   .to = {QStringLiteral("Dana Reyes <dana.reyes@example.com>")},
                   .received = QDateTime(QDate(2023, 12, 29), QTime(17, 40)),
                   .body = QStringLiteral("Der Abschluss im Anhang.\n"),
                   .read = true,
                   .attachments = {{.fileName = QStringLiteral("Jahresabschluss 2023.pdf"),
                                    .data = pdf(QStringLiteral("Jahresabschluss 2023"))}}});
}
}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is made, which picks the platform then. Offscreen
    // lets the pictures be drawn without a display; a value the caller has set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList arguments = app.arguments().mid(1);
    // Only the first argument is compared, so a config folder that is itself called forward has to
    // be given as ./forward.
    const bool forward = !arguments.isEmpty() && arguments.first() == QLatin1String("forward");
    if (forward && arguments.size() < 2) {
        QTextStream(stderr) << "TavrinDemoStore: forward needs the folder to forward from, e.g. Inbox\n";
        return 1;
    }
    const QString folderPath = forward ? arguments[1] : QString();
    // Drops the command and its folder, leaving the optional config folder first in both forms:
    // "forward Inbox demo" leaves "demo".
    if (forward) arguments = arguments.mid(2);
    // The profile's folder is private like the default one: made 0700, refused when it is
    // another user's or a symbolic link.
    const QString config = !arguments.isEmpty() ? QDir::cleanPath(arguments[0]) : Profile::configDir();
    // The empty path is tested first, so EnsurePrivateFolder is called only with a real one.
    if (config.isEmpty() || !platform::win::EnsurePrivateFolder(config)) {
        QTextStream(stderr) << "TavrinDemoStore: "
                            << (config.isEmpty() ? QStringLiteral("the config folder") : config)
                            << " is not a private folder of this user\n";
        return 1;
    }
    const QString profilePath = config + QStringLiteral("/profile.ini");
    // Comes before the test for an existing profile, because forwarding needs the profile that
    // would make a plain run stop there.
    if (forward) {
        QTextStream err(stderr);
        return QueueForward(profilePath, folderPath, out, err);
    }
    // An existing profile is left untouched and counts as success, so the program can be run
    // repeatedly.
    if (QFileInfo::exists(profilePath)) {
        out << "Mail profile found: " << profilePath << "\n";
        return 0;
    }
    try {
        const QString stores = config + QStringLiteral("/stores");
        // Stores without a profile remain when an earlier run failed part way. Filling them again
        // would mix old and new mail, so the run stops until they are removed.
        if (QFileInfo::exists(stores + QStringLiteral("/personal")) ||
            QFileInfo::exists(stores + QStringLiteral("/archive")))
            throw MailError(MailError::Code::Collision,
                            QStringLiteral("%1 already holds demo stores; remove them first").arg(stores));
        Profile profile;
        profile.name = QStringLiteral("Tavrin");
        profile.addressBookPath = QStringLiteral("addressbook.txt");
        // The root paths are relative and are resolved with the profile's path when each store is
        // opened. Exactly one store is marked as default, the one QueueForward works on.
        profile.stores = {{.displayName = QStringLiteral("Personal Folders"),
                           .rootPath = QStringLiteral("stores/personal"),
                           .personalFolders = true,
                           .isDefault = true,
                           .ownerName = QStringLiteral("Dana Reyes")},
                          {.displayName = QStringLiteral("Archive 2023"),
                           .rootPath = QStringLiteral("stores/archive"),
                           .personalFolders = true,
                           .isDefault = false,
                           .ownerName = QString()}};
        // Opening creates the store's folder and data. The temporary shared pointer lives until
        // the end of the statement, so the store outlasts the call that fills it.
        fillPersonal(*Store::open(profile.stores[0], profilePath));
        fillArchive(*Store::open(profile.stores[1], profilePath));
        QFile book(config + QStringLiteral("/addressbook.txt"));
        if (!book.open(QIODevice::WriteOnly)) throw MailError(MailError::Code::Io, book.errorString());
        // One entry a line in UTF-8; the last has an address without a name, so readers of the
        // book meet both forms.
        book.write(
            QStringLiteral(
                "Åsa Lindqvist <asa.lindqvist@nordvik.example>\nJörg Müller <joerg.mueller@nordvik.example>\n"
                "Zoë Martin <zoe.martin@legal.example>\nŁukasz Nowak <lukasz.nowak@bau.example>\n"
                "Bob Baker <bob.baker@example.com>\nnews@nordvik.example\n")
                .toUtf8());
        book.close();
        QString error;
        // The profile comes last: it is what marks the demo as complete.
        if (!profile.save(profilePath, &error)) throw MailError(MailError::Code::Io, error);
    } catch (const MailError& e) {
        // What was written before the failure stays on disk, but without a profile; the next run
        // then reports the stores it finds.
        QTextStream(stderr) << "TavrinDemoStore: " << e.message() << "\n";
        return 1;
    }
    out << "Demo mail profile written: " << profilePath << "\n";
    return 0;
}

// Mail that no one on the project wrote, and mail built to mislead, through whole rules: each
// message file of tests/data is named for what it once broke.
#include <QFileInfo>
#include <optional>

#include "common/engine/AttachmentInfoText.h"
#include "common/engine/tests/ArchiverProgram.h"
#include "common/engine/tests/RuleRunFixture.h"

namespace {

using namespace rulerun;

// What Python's email package reads in a message file: one line per part that another mail
// program would show as a detached attachment, and "injected" for any header line a name made.
QStringList PythonSees(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import email, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
for part in m.walk():
    if part.get('X-Injected') is not None:
        print('injected')
    if part.get('X-Mozilla-External-Attachment-URL') is not None:
        print('link', part.get_content_type())
)"),
                                             path});
    if (!python.waitForFinished(30000)) return {QStringLiteral("python did not finish")};
    // The output ends with a line break, so the empty last piece is dropped. The size of the list
    // is then the number of lines printed, and 0 when there were none.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct LinkCase {
    const char* name;
    const char* file;
    int attachments;
};
std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.name; }

class LinkRoundTrip : public ::testing::TestWithParam<LinkCase> {};

// The rule takes the attachments out and leaves links in their place. The links are checked
// through two readers, the store and Python, since a name holding a line break could look right to
// one and start a new header line for the other. The second run meets those links and must leave
// the folder's listing and the bytes of the mail file as they are.
TEST_P(LinkRoundTrip, StaysALinkToItsSavedFileAndASecondRunChangesNothing) {
    const LinkCase& c = GetParam();
    RuleRun r({RawMail(c.file)});
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveShortcut = 1;
    r.run();

    auto m = r.message(0);  // read again from disk
    ASSERT_EQ(m->attachmentCount(), c.attachments);
    for (int i = 0; i < c.attachments; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(m->attachment(i)->isLink());
        const QFileInfo saved(m->attachment(i)->linkPath());
        EXPECT_TRUE(saved.isFile());
        EXPECT_EQ(saved.absolutePath(), QFileInfo(r.target.path()).absoluteFilePath());
        EXPECT_FALSE(m->attachment(i)->fileName().contains(QLatin1Char('\n')));
    }
    EXPECT_EQ(Status(*m), kProcessedFlagSuccess);
    const QStringList seen = PythonSees(m->filePath());
    EXPECT_FALSE(seen.contains(QStringLiteral("injected"))) << seen.join(QLatin1Char('|')).toStdString();
    // One line per attachment: fewer means that Python does not see some link as a part of its
    // own, more means a part or header too many.
    EXPECT_EQ(seen.size(), c.attachments) << seen.join(QLatin1Char('|')).toStdString();

    const QStringList files = Listing(r.target.path());
    EXPECT_EQ(files.size(), c.attachments);
    const QByteArray mail = FileBytes(m->filePath());
    r.run();
    EXPECT_EQ(Listing(r.target.path()), files);
    EXPECT_EQ(FileBytes(r.message(0)->filePath()), mail);
}

// The function at the end turns the case's name into the test's name. gtest allows letters, digits
// and underscores there, so the names have no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Names, LinkRoundTrip,
    ::testing::Values(LinkCase{"LineBreakInRfc2231Name", "link-name-crlf-rfc2231.eml", 1},
                      LinkCase{"LineBreakAndTabInEncodedWordName", "link-name-crlf-rfc2047.eml", 1},
                      LinkCase{"MultipartWithoutClosingBoundary", "link-unclosed-multipart.eml", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A UTF-16 unit is two bytes, so the length is halved; an odd last byte would be dropped.
QString TextOf(const QByteArray& utf16) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
}

// The character set of each description part as Python's email package reads it, and whether
// its text, decoded so, begins with the description's first label.
QStringList PythonReadsDescriptions(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import email, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
for part in m.walk():
    if part.get_filename() == 'Tavrin attachment info.txt':
        text = part.get_payload(decode=True).decode(part.get_content_charset() or 'ascii', 'replace')
        print(part.get_content_charset(), text.startswith('Attachment Save Target Folder Name : '))
)"),
                                             path});
    // This text never equals the expected line, utf-16le True, so a Python that hangs fails the
    // test.
    if (!python.waitForFinished(30000)) return {QStringLiteral("python did not finish")};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct DescriptionCase {
    const char* name;
    const char* file;
    // One name per attachment, in the order of the message, as the description records it; the
    // control characters of the third case are gone from planv2.pdf.
    QStringList originalNames;
};
std::ostream& operator<<(std::ostream& out, const DescriptionCase& c) { return out << c.name; }

class DescriptionRun : public ::testing::TestWithParam<DescriptionCase> {};

// Each attachment gives way to a text that says where its file went. The test parses that text
// back and looks for the file it names, so the writer, the parser and the target folder have to
// agree.
TEST_P(DescriptionRun, ReplacesEveryAttachmentMarksTheMessageAndASecondRunSavesNothing) {
    const DescriptionCase& c = GetParam();
    RuleRun r({RawMail(c.file)});
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveTextDescription = 1;
    r.run();

    auto m = r.message(0);
    EXPECT_EQ(Status(*m), kProcessedFlagSuccess);
    ASSERT_EQ(m->attachmentCount(), c.originalNames.size());
    QStringList originals;
    for (int i = 0; i < m->attachmentCount(); ++i) {
        EXPECT_EQ(m->attachment(i)->fileName(), kAttachmentInfoFileName);
        // The store counts attachments from 0 and the dispatch side from 1, so i and i + 1 are the
        // same attachment.
        EXPECT_TRUE(IsRecordedAttachmentInfo(r.attachment(0, i + 1)));
        COutlookMailProcessData back;
        ParseAttachmentInfoText(TextOf(m->attachment(i)->contents()), back);
        originals.append(back.originalName);
        EXPECT_TRUE(back.zipName.isEmpty()) << back.zipName.toStdString();
        EXPECT_TRUE(QFileInfo(back.targetFolder + QLatin1Char('/') + back.newName).isFile());
    }
    EXPECT_EQ(originals, c.originalNames);
    // The label must be the very first text. Decoding as utf-16le keeps a byte order mark as a
    // character, so a description that began with one would print False.
    EXPECT_EQ(PythonReadsDescriptions(m->filePath()),
              QStringList(c.originalNames.size(), QStringLiteral("utf-16le True")));

    const QStringList files = Listing(r.target.path());
    EXPECT_EQ(files.size(), c.originalNames.size());
    const QByteArray mail = FileBytes(m->filePath());
    r.run();
    EXPECT_EQ(Listing(r.target.path()), files) << "no numbered copies of what was saved";
    EXPECT_EQ(FileBytes(r.message(0)->filePath()), mail);
}

INSTANTIATE_TEST_SUITE_P(
    OrdinaryAttachments, DescriptionRun,
    ::testing::Values(DescriptionCase{"EveryAttachmentWithAContentId",
                                      "description-content-id.eml",
                                      {QStringLiteral("report.pdf"), QStringLiteral("photo.jpg")}},
                      DescriptionCase{"NamelessMessageAndPicture",
                                      "description-nameless-parts.eml",
                                      {QStringLiteral("Weekly status.eml"), QStringLiteral("Part 1.3.png")}},
                      DescriptionCase{"TabAndLineBreakInNames",
                                      "description-name-controls.eml",
                                      {QStringLiteral("planv2.pdf"), QStringLiteral("notes.txt")}}),
    [](const auto& info) { return std::string(info.param.name); });

// An attachment the store refuses to take out (its base64 is cut in a group) stays; the copy
// saved for it goes again unless the rule only saves.
TEST(KeptAttachments, LeaveNoCopyBehindUnlessTheRuleOnlySaves) {
    ArchiverProgram archiver;
    ASSERT_TRUE(archiver.running());
    for (const bool zipped : {false, true})
        for (const bool remove : {true, false}) {
            SCOPED_TRACE(remove);
            SCOPED_TRACE(zipped);
            RuleRun r({RawMail("base64-unpadded-and-cut.eml")});
            r.rule.actionPage.deleteAttachments = remove ? 1 : 0;
            r.rule.actionPage.leaveShortcut = 1;
            r.rule.archivePage.compress = zipped ? 1 : 0;
            r.rule.archivePage.minSizeKb = 0;
            r.run();
            // Seven bytes are two groups of three and one left over, so their base64 would
            // normally end in padding; the saved file has to hold all seven without it.
            if (!zipped) {
                EXPECT_EQ(FileBytes(r.saved(QStringLiteral("unpadded.bin"))), QByteArray("ABCDEFG"));
            }
            // entryList sorts by name, so cut comes before unpadded. With removal asked for, the
            // copy of cut.bin is deleted again because the attachment itself stayed in the
            // message.
            QStringList expected = remove ? QStringList{QStringLiteral("unpadded")}
                                          : QStringList{QStringLiteral("cut"), QStringLiteral("unpadded")};
            for (QString& name : expected) name += zipped ? QStringLiteral(".zip") : QStringLiteral(".bin");
            EXPECT_EQ(QDir(r.target.path()).entryList(QDir::Files), expected);
            auto m = r.message(0);
            ASSERT_EQ(m->attachmentCount(), 2);
            // cut.bin is second in the message. When unpadded.bin is taken out, its replacement
            // goes in behind, which moves cut.bin up to index 0.
            const int cut = remove ? 0 : 1;
            EXPECT_EQ(m->attachment(cut)->fileName(), QStringLiteral("cut.bin"));
            EXPECT_FALSE(m->attachment(cut)->isLink());
            EXPECT_EQ(Status(*m).isEmpty(), remove) << "marked only when everything asked for was done";
            // With removal the message stayed unmarked, so the next run takes it up again and
            // saves and drops the copy of cut.bin once more; no numbered copies may pile up.
            if (!remove) continue;
            r.run();
            EXPECT_EQ(QDir(r.target.path()).entryList(QDir::Files), expected)
                << "a later run finds the folder as before";
        }
}

// What lies in the target folder beforehand: a link to a file that does not exist, which a write
// through it would create; a link to a real file, which a write would change; or a link to a
// folder, named like the sub-folder level.
enum class Plant { DanglingLink, LinkToAFileOutside, LinkedSubFolder };

struct PlantCase {
    const char* name;
    Plant plant;
    bool zipped;
};
std::ostream& operator<<(std::ostream& out, const PlantCase& c) { return out << c.name; }

class PlantedLink : public ::testing::TestWithParam<PlantCase> {};

// A link planted in the target folder under the name the save would take, or as a sub-folder
// level, never redirects the write: the name counts as taken, or the save is refused.
TEST_P(PlantedLink, NeverRedirectsASaveAndLosesNoAttachment) {
    const PlantCase& c = GetParam();
    std::optional<ArchiverProgram> archiver;
    if (c.zipped) {
        archiver.emplace();
        ASSERT_TRUE(archiver->running());
    }
    RuleRun r({Mail("one", {File("a.pdf", "attachment data")})});
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveShortcut = 1;
    r.rule.archivePage.compress = c.zipped ? 1 : 0;
    r.rule.archivePage.minSizeKb = 0;
    QTemporaryDir outside;
    // Just a path so far: the dangling link needs it to lead nowhere, and LinkToAFileOutside
    // creates the file below.
    const QString victim = outside.filePath(QStringLiteral("victim"));
    QString planted;
    switch (c.plant) {
        case Plant::DanglingLink:
        case Plant::LinkToAFileOutside:
            if (c.plant == Plant::LinkToAFileOutside) {
                QFile file(victim);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("victim data");
            }
            // The name the save would pick first: a.pdf for a plain save, a.zip for a zip copy.
            planted = r.saved(c.zipped ? QStringLiteral("a.zip") : QStringLiteral("a.pdf"));
            ASSERT_TRUE(QFile::link(victim, planted));
            break;
        case Plant::LinkedSubFolder:
            r.rule.targetPage.createSubFolders = 1;
            r.rule.targetPage.subFolderVariables = {QStringLiteral("Message Subject")};
            planted = r.saved(QStringLiteral("one"));
            ASSERT_TRUE(QFile::link(outside.path(), planted));
            break;
    }
    // Taken after planting, so a victim file is already in it. For the dangling link the outside
    // folder is still empty, and a write through the link would show as a new entry.
    const QStringList outsideBefore = Listing(outside.path());
    r.run();

    EXPECT_EQ(Listing(outside.path()), outsideBefore) << "nothing written through the link";
    if (c.plant == Plant::LinkToAFileOutside) {
        EXPECT_EQ(FileBytes(victim), QByteArray("victim data"));
    }
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    auto m = r.message(0);
    ASSERT_EQ(m->attachmentCount(), 1);
    // Two endings are accepted for a planted file link. Either the save was refused, the
    // attachment keeps its bytes and the message stays unmarked, or the save went ahead under
    // another name and the message links to a real file directly in the target folder.
    if (!m->attachment(0)->isLink()) {
        EXPECT_EQ(m->attachment(0)->contents(), QByteArray("attachment data")) << "kept in its message";
        EXPECT_TRUE(Status(*m).isEmpty());
        return;
    }
    const QFileInfo saved(m->attachment(0)->linkPath());
    // isFile follows links, so isSymLink is asked as well; otherwise the planted link to the
    // outside file would pass.
    EXPECT_TRUE(saved.isFile() && !saved.isSymLink()) << saved.filePath().toStdString();
    EXPECT_EQ(saved.absolutePath(), QFileInfo(r.target.path()).absoluteFilePath());
    EXPECT_NE(c.plant, Plant::LinkedSubFolder) << "a linked sub-folder is refused";
}

INSTANTIATE_TEST_SUITE_P(
    SavesAndZipCopies, PlantedLink,
    ::testing::Values(PlantCase{"DanglingLinkPlainSave", Plant::DanglingLink, false},
                      PlantCase{"LinkToAFileOutsidePlainSave", Plant::LinkToAFileOutside, false},
                      PlantCase{"LinkedSubFolderPlainSave", Plant::LinkedSubFolder, false},
                      PlantCase{"DanglingLinkZipCopy", Plant::DanglingLink, true},
                      PlantCase{"LinkToAFileOutsideZipCopy", Plant::LinkToAFileOutside, true},
                      PlantCase{"LinkedSubFolderZipCopy", Plant::LinkedSubFolder, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A description that came with incoming mail names any file it likes; the restore ignores it.
TEST(ForgedDescription, IsNoDescriptionAndRestoresNothing) {
    // The attachment has the file name of a description, and that alone must not be enough: the
    // lookup has to return false and leave its four lists empty.
    RuleRun r({RawMail("forged-description.eml")});
    const DispatchRef attachment = r.attachment(0, 1);
    ASSERT_FALSE(attachment.isNull());
    EXPECT_EQ(r.message(0)->attachment(0)->fileName(), kAttachmentInfoFileName);
    EXPECT_FALSE(IsRecordedAttachmentInfo(attachment));
    QStringList files, names, ids, extracted;
    EXPECT_FALSE(RestoreLookupSavedFile(attachment, files, names, ids, extracted));
    EXPECT_TRUE(files.isEmpty() && names.isEmpty() && ids.isEmpty() && extracted.isEmpty());
}

// Ninety CJK characters are 270 bytes in UTF-8, past the file system's 255 for one name.
TEST(LongNames, AreShortenedToFitTheFileSystemWithTheirExtensionKept) {
    RuleRun r({RawMail("long-cjk-name.eml"), RawMail("long-cjk-name.eml")});
    r.run();
    const QStringList files = QDir(r.target.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << "the second is numbered";
    // The limit counts bytes, so the size is taken in UTF-8. The extension uses 4 of the 255,
    // which leaves 251, or at most 83 characters of three bytes, and the second name has to fit
    // its number in as well.
    for (const QString& name : files) {
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_TRUE(name.endsWith(QLatin1String(".pdf"))) << name.toStdString();
        EXPECT_TRUE(name.startsWith(QString::fromUtf16(u"報告書報告書"))) << name.toStdString();
    }
    EXPECT_EQ(Status(*r.message(0)), kProcessedFlagSuccess);
    EXPECT_EQ(Status(*r.message(1)), kProcessedFlagSuccess);
}

}  // namespace

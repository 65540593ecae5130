// The send-time restore over a scripted mail-client item and post item: the question, the
// originals found and attached before their links go, zipped links through the real archiver,
// the missing-file question, and what is left as it is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <map>

#include "ProcessExe/CheckFileExistenceDlg.h"
#include "ProcessExe/OutgoingRestore.h"
#include "ProcessExe/OutlookEventListener.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ZipRequest.h"
#include "common/engine/AttachmentInfoText.h"
#include "common/engine/OutlookMailProcessData.h"
#include "platform/mailstore/Submission.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/outlook/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/win/Folders.h"
#include "platform/win/Window.h"
#include "testsupport/FakeDispatch.h"

using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

using Args = std::vector<Variant>;

// The question asked when the first thing found is a link. A description found first leads to a
// different wording, so the two texts are not interchangeable.
const QString kLinkQuestion =
    QStringLiteral("Do you want to replace shortcut and \"Tavrin attachment info\" file by original file");

// Gives empty bytes for a file that cannot be opened, so the result does not tell a missing file
// from an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first, which lets tests use names such as saved/report(1).pdf.
// The assertion ends only this helper, not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The client's outgoing item: its subject, saves and a live list of attachments.
struct FakeItem {
    // The handlers capture this, so a FakeItem must stay at its address for as long as its
    // dispatch object may be called. Default member initializers run before this body, so item
    // already exists here.
    FakeItem() {
        item->on(0x37, InvokeKind::PropertyGet, [this](const Args&) { return Variant::fromString(subject); });
        // Records the written value, the last argument of a property put, without changing
        // subject. Later reads still give the initial text, and a test can compare every write
        // with it.
        item->on(0x37, InvokeKind::PropertyPut, [this](const Args& a) {
            subjectsWritten.append(a.back().toString());
            return Variant();
        });
        item->on(0xF048, InvokeKind::Method, [this](const Args&) {
            ++saves;
            return Variant();
        });
        auto collection = fake::make();
        // The count is taken at the moment of the call, so it shrinks as links are deleted during
        // the restore.
        collection->on(0x50, InvokeKind::PropertyGet,
                       [this](const Args&) { return Variant::fromI4(std::int32_t(attachments.size())); });
        collection->on(0x51, InvokeKind::Method, [this](const Args& a) {
            const int i = a.at(0).toI4();
            // With unreadable[1] = 1 the first fetch of index 1 throws and lowers the count to 0,
            // and the second succeeds. The number belongs to the index, not to the attachment that
            // happens to stand there.
            if (unreadable.count(i) && unreadable[i]-- > 0)
                throw platform::com::ComError(platform::com::E_FAIL);
            // Indexes run from 1 to the count. Checking before the subtraction below keeps 0 from
            // wrapping round to a huge position.
            if (i < 1 || i > int(attachments.size()))
                throw platform::com::ComError(platform::com::DISP_E_BADINDEX);
            return Variant::fromDispatch(fake::ref(attachments[std::size_t(i - 1)]));
        });
        item->getObject(0xF815, fake::ref(collection));
    }

    // The tests leave type at 4 for links and pass 1 for the ordinary note and for descriptions.
    std::shared_ptr<fake::Object> Add(const QString& path, const QString& displayName,
                                      const QString& fileName, int type = 4) {
        auto a = fake::make();
        a->getText(0x3708, path).getText(0x3001, displayName).getText(0x3704, fileName);
        a->get(0x3705, Variant::fromI4(type));
        // The handler is stored inside the object it deletes. Capturing the shared pointer would
        // make the object own itself and stay alive for good, so only the address is captured.
        fake::Object* raw = a.get();
        // Looks the attachment up by identity, since its index changes once an earlier one is
        // removed. The loop must stop after the erase, which invalidates the iterator. Deleting an
        // attachment that is already gone does nothing.
        a->on(0x69, InvokeKind::Method, [this, raw](const Args&) {
            for (auto it = attachments.begin(); it != attachments.end(); ++it)
                if (it->get() == raw) {
                    attachments.erase(it);
                    break;
                }
            return Variant();
        });
        attachments.push_back(a);
        return a;
    }

    // The file names still in the item, in order. After a restore this shows which links and
    // descriptions were left.
    QStringList Names() const {
        QStringList names;
        for (const auto& a : attachments)
            names.append(a->invoke(0x3704, InvokeKind::PropertyGet, {}).toString());
        return names;
    }

    std::shared_ptr<fake::Object> item = fake::make();
    std::vector<std::shared_ptr<fake::Object>> attachments;
    std::map<int, int> unreadable;  // index -> how many fetches fail
    QString subject = QStringLiteral("Quarterly figures");
    QStringList subjectsWritten;
    int saves = 0;
};

// "Redemption.SafePostItem" for the test: records every file added, with its bytes at the time.
struct FakePostItems {
    struct Added {
        QString path;
        std::int32_t type;
        std::int32_t position;
        QString name;
        // Read during the add because the file may be gone afterwards: the copy extracted for a
        // zipped link is removed before the test looks at it.
        QByteArray bytes;
        QString displayName;
        // Values set through the attachment's indexed property put, by their numeric tag. A tag
        // that was not written is absent, which tests use to show that no content identifier was
        // set.
        std::map<std::int32_t, QString> fields;
    };

    // Takes over the class registration for the lifetime of the fixture and keeps the earlier
    // factory. Every object made by the new factory records into the same added list, however many
    // are created.
    FakePostItems() {
        previous = platform::com::registeredClass(kProgId);
        platform::com::registerClass(kProgId, [this] {
            auto post = fake::make();
            post->on(0xBADBAE, InvokeKind::PropertyPut, [this](const Args& a) {
                wrapped = a.back().toDispatch();
                return Variant();
            });
            auto attachments = fake::make();
            attachments->on(101, InvokeKind::Method, [this](const Args& a) {
                // Thrown before anything is recorded, so a failed add leaves added as it was.
                if (failAdds) throw platform::com::ComError(platform::com::E_FAIL);
                added.push_back({a.at(0).toString(),
                                 a.at(1).toI4(),
                                 a.at(2).toI4(),
                                 a.at(3).toString(),
                                 ReadAll(a.at(0).toString()),
                                 QString(),
                                 {}});
                // The later handlers keep the position and not a reference, because the next
                // push_back may move the vector's elements.
                const std::size_t at = added.size() - 1;
                auto attachment = fake::make();
                attachment->on(0x3001, InvokeKind::PropertyPut, [this, at](const Args& p) {
                    added[at].displayName = p.back().toString();
                    return Variant();
                });
                attachment->on(4, InvokeKind::PropertyPut, [this, at](const Args& p) {
                    added[at].fields[p.at(0).toI4()] = p.at(1).toString();
                    return Variant();
                });
                return Variant::fromDispatch(fake::ref(attachment));
            });
            post->getObject(0xF815, fake::ref(attachments));
            return post;
        });
    }
    // Puts the registration back as it was found, with or without an earlier factory. This also
    // covers a test that unregistered the class itself.
    ~FakePostItems() {
        if (previous)
            platform::com::registerClass(kProgId, previous);
        else
            platform::com::unregisterClass(kProgId);
    }

    const QString kProgId = QStringLiteral("Redemption.SafePostItem");
    platform::com::ClassFactory previous;
    std::vector<Added> added;
    DispatchRef wrapped;
    bool failAdds = false;
};

// Shared state of the restore tests: a scripted item, the recorder of attached files, one Yes for
// the question and a temporary folder for the originals.
class OutgoingRestore : public ::testing::Test {
protected:
    QString Saved(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        WriteAll(path, bytes);
        return path;
    }

    FakeItem mail;
    FakePostItems post;
    ui::ScriptedMessageBoxes boxes{{ui::IDYES}};
    ui::ScriptedModalRuns noDialogExpected;  // a missing-file question nobody scripted is cancelled
    QTemporaryDir files;
};

// Even with nothing to restore, the subject is written back unchanged and the item is saved once.
// The listener test uses that save as the sign that the restore ran.
TEST_F(OutgoingRestore, AnItemWithoutAttachmentsIsSavedOnceWithItsSubject) {
    RestoreOriginalAttachments(fake::ref(mail.item));
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_EQ(mail.subjectsWritten, QStringList({mail.subject}));
    EXPECT_EQ(mail.saves, 1);
    EXPECT_TRUE(post.added.empty());
}

// Three attachments: an ordinary file that must stay and two links to the same original. One Yes
// covers both links, and each is attached under its own file name, report.pdf and again.pdf, not
// under report-01.pdf from the path.
TEST_F(OutgoingRestore, APlainLinkIsReplacedByItsFileAfterOneQuestion) {
    const QString path = Saved(QStringLiteral("report-01.pdf"), "PDF bytes");
    mail.Add(QString(), QStringLiteral("note"), QStringLiteral("note.txt"), 1);
    mail.Add(path, QStringLiteral("report-01.pdf"), QStringLiteral("report.pdf"));
    // The marker stands at position 0, so there is no entry name before it. The link is therefore
    // treated as plain, and its path as the file itself, not as an archive.
    mail.Add(path, QStringLiteral("<Zip File Name>report.pdf"), QStringLiteral("again.pdf"));
    RestoreOriginalAttachments(fake::ref(mail.item));

    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, kLinkQuestion);
    EXPECT_EQ(boxes.calls()[0].caption, PRODUCT_TITLE);
    EXPECT_EQ(boxes.calls()[0].style, ui::MB_YESNO | ui::MB_ICONINFORMATION);
    EXPECT_EQ(post.wrapped, fake::ref(mail.item));
    // A marker at the very start makes a plain link.
    ASSERT_EQ(post.added.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& added = post.added[i];
        const QString name = i == 0 ? QStringLiteral("report.pdf") : QStringLiteral("again.pdf");
        EXPECT_EQ(added.path, path);
        EXPECT_EQ(added.type, 1);
        EXPECT_EQ(added.position, 1);
        EXPECT_EQ(added.name, name);
        EXPECT_EQ(added.bytes, QByteArray("PDF bytes"));
        EXPECT_EQ(added.displayName, name);
        // The whole map is compared, so besides carrying the name under these three tags, a plain
        // link must get no other field, such as the content identifier of a description.
        EXPECT_EQ(added.fields, (std::map<std::int32_t, QString>{
                                    {0x3001001F, name}, {0x3707001F, name}, {0x3704001F, name}}));
    }
    EXPECT_EQ(mail.Names(), QStringList({QStringLiteral("note.txt")}));
    EXPECT_EQ(mail.subjectsWritten, QStringList({mail.subject}));
    EXPECT_EQ(mail.saves, 1);
}

// One No settles both links, so there is no second question. The item is still saved once.
TEST_F(OutgoingRestore, AnsweredNoEveryLinkGoesOutUnchanged) {
    boxes.clear();
    ui::ScriptedMessageBoxes no({ui::IDNO});
    const QString path = Saved(QStringLiteral("a.pdf"), "A");
    mail.Add(path, QStringLiteral("a.pdf"), QStringLiteral("a.pdf"));
    mail.Add(path, QStringLiteral("a.pdf"), QStringLiteral("b.pdf"));
    RestoreOriginalAttachments(fake::ref(mail.item));
    EXPECT_EQ(no.calls().size(), 1u);
    EXPECT_TRUE(post.added.empty());
    EXPECT_EQ(mail.Names(), QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    EXPECT_EQ(mail.saves, 1);
}

// Attaching comes first: a link goes only once its original is in the item.
TEST_F(OutgoingRestore, ALinkWhoseFileCouldNotBeAttachedStays) {
    const QString path = Saved(QStringLiteral("a.pdf"), "A");
    // The order of the passes matters: the second one unregisters the class, and nothing in the
    // loop registers it again.
    for (bool noPostItem : {false, true}) {
        SCOPED_TRACE(noPostItem ? "no post item" : "the add fails");
        // A new item for each pass, so that the save count starts at 0 and the link is present
        // again.
        FakeItem item;
        item.Add(path, QStringLiteral("a.pdf"), QStringLiteral("a.pdf"));
        post.failAdds = !noPostItem;
        if (noPostItem) platform::com::unregisterClass(post.kProgId);
        // Each pass asks its own question and needs its own Yes; without it the link could stay
        // merely because the question was not accepted.
        boxes.answer(ui::IDYES);
        RestoreOriginalAttachments(fake::ref(item.item));
        EXPECT_EQ(item.Names(), QStringList({QStringLiteral("a.pdf")}));
        EXPECT_EQ(item.saves, 1);
    }
}

// Two attachments give two turns. The first turn fails to read index 1, and the second reads index
// 1 again and restores a.pdf. The turns are then used up, so b.pdf remains a link.
TEST_F(OutgoingRestore, AnUnreadableAttachmentIsAskedForAgainAtTheNextTurn) {
    const QString path = Saved(QStringLiteral("a.pdf"), "A");
    mail.Add(path, QStringLiteral("a.pdf"), QStringLiteral("a.pdf"));
    mail.Add(path, QStringLiteral("b.pdf"), QStringLiteral("b.pdf"));
    mail.unreadable[1] = 1;  // the first turn reads nothing; it still counts
    RestoreOriginalAttachments(fake::ref(mail.item));
    ASSERT_EQ(post.added.size(), 1u);
    EXPECT_EQ(post.added[0].name, QStringLiteral("a.pdf"));
    EXPECT_EQ(mail.Names(), QStringList({QStringLiteral("b.pdf")}));
}

struct MissingCase {
    const char* name;
    // The length of this list is also an expectation: exactly that many dialogs must appear.
    std::vector<std::function<void(CCheckFileExistenceDlg&)>> dialogs;  // one per dialog expected
    std::vector<QString> located;                                       // file-open answers
    QStringList attachedNames;
    QStringList left;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingFile : public OutgoingRestore, public ::testing::WithParamInterface<MissingCase> {};

// Two links whose files do not exist are restored, with the case's actions standing in for the
// user. The test then compares the dialogs shown, the names attached and the links left.
TEST_P(MissingFile, TheUsersChoiceDecidesEachMissingFile) {
    const MissingCase& c = GetParam();
    // The folder gone is never created, so both links lead to missing files.
    const QString gone = files.filePath(QStringLiteral("gone/first.pdf"));
    mail.Add(gone, QStringLiteral("first.pdf"), QStringLiteral("first.pdf"));
    mail.Add(files.filePath(QStringLiteral("gone/second.pdf")), QStringLiteral("second.pdf"),
             QStringLiteral("second.pdf"));
    std::vector<ui::Dialog::ModalScript> steps;
    QStringList shown;
    for (const auto& act : c.dialogs)
        steps.push_back([&shown, act](ui::Dialog& d) {
            // The cast is valid only for this dialog class; the comparison of the template numbers
            // below confirms which dialog was shown.
            auto& dlg = static_cast<CCheckFileExistenceDlg&>(d);
            shown.append(dlg.path);
            act(dlg);
        });
    ui::ScriptedModalRuns runs(steps);
    ui::ScriptedShell shell(c.located);
    RestoreOriginalAttachments(fake::ref(mail.item));

    // One comparison checks both the number of dialogs and that each was the missing-file
    // question.
    EXPECT_EQ(runs.templates(), std::vector<int>(c.dialogs.size(), IDD_CHECK_FILE_EXISTENCE));
    ASSERT_FALSE(shown.isEmpty());
    // The first dialog must name the full path of the first link, so the user is asked about the
    // missing files in attachment order.
    EXPECT_EQ(shown[0], gone);
    QStringList names;
    for (const auto& added : post.added) names.append(added.name);
    EXPECT_EQ(names, c.attachedNames);
    EXPECT_EQ(mail.Names(), c.left);
}

// The located file need not exist here: the recorder stores empty bytes for a file it cannot read,
// and this test compares names only.
const QString kFound = QStringLiteral("/srv/found/elsewhere.bin");

// Cancel answers for one file, so a second dialog follows, while IDC_NO_TO_ALL ends the questions
// after the first. In ALocatedFileIsTaken the chosen file is attached under its own name,
// elsewhere.bin, not as first.pdf, and the second link is still asked about.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingFile,
    ::testing::Values(MissingCase{"CancelEachAsksForEach",
                                  {[](CCheckFileExistenceDlg& d) { d.dispatchCommand(ui::IDCANCEL); },
                                   [](CCheckFileExistenceDlg& d) { d.dispatchCommand(ui::IDCANCEL); }},
                                  {},
                                  {},
                                  {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}},
                      MissingCase{"NoToAllAsksNoMore",
                                  {[](CCheckFileExistenceDlg& d) { d.dispatchCommand(IDC_NO_TO_ALL); }},
                                  {},
                                  {},
                                  {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}},
                      MissingCase{"ALocatedFileIsTaken",
                                  {[](CCheckFileExistenceDlg& d) { d.dispatchCommand(ui::IDOK); },
                                   [](CCheckFileExistenceDlg& d) { d.dispatchCommand(ui::IDCANCEL); }},
                                  {kFound},
                                  {QStringLiteral("elsewhere.bin")},
                                  {QStringLiteral("second.pdf")}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- description texts

struct Description {
    QString targetFolder;
    QString originalName;
    // The name of the file in targetFolder, while originalName is the name it is attached under:
    // photo(1).png on disk goes out as photo.png.
    QString newName;
    // When empty, the attached file gets no 0x3712001F field.
    QString contentId;
    QString zipName;
};

// A description attachment whose text names the file; `recorded` says whether the store's records
// carry the suite's mark on it.
std::shared_ptr<fake::Object> AddDescription(FakeItem& mail, const Description& d, bool recorded) {
    auto a = mail.Add(QString(), kAttachmentInfoFileName, kAttachmentInfoFileName, 1);
    // The key is the tag written as a decimal string. Without the record the answer is an empty
    // set, not an error, so the restore has to notice that the mark is absent.
    if (recorded)
        a->fields(3, {{QString::number(0x6100001F), Variant::fromString(kAttachmentInfoFileName)}});
    else
        a->fields(3, {});
    // The text is written only when the restore saves the attachment, to the path the restore
    // chose. The description is captured by value because the handler outlives this function's
    // arguments.
    a->on(0x68, InvokeKind::Method, [d](const Args& args) {
        COutlookMailProcessData item;
        item.targetFolder = d.targetFolder;
        item.originalName = d.originalName;
        item.newName = d.newName;
        item.contentId = d.contentId;
        item.zipName = d.zipName;
        item.zipped = d.zipName.isEmpty() ? 0 : 1;
        QFile::remove(args.at(0).toString());  // saving writes over what is there
        // Turns a failed write into a failed call, so that the restore does not go on with a
        // missing or partial text.
        if (WriteAttachmentInfoFile(args.at(0).toString(), item) != 1)
            throw platform::com::ComError(platform::com::E_FAIL);
        return Variant();
    });
    return a;
}

// The link comes first, so its wording is used, and the same Yes covers the description. The file
// photo(1).png is then attached as photo.png and takes over the content identifier img01@example,
// by which a message body can refer to it.
TEST_F(OutgoingRestore, ALinkAndARecordedDescriptionAreReplacedAfterOneQuestion) {
    const QString link = Saved(QStringLiteral("plan.pdf"), "plan");
    Saved(QStringLiteral("photo(1).png"), "png bytes");
    mail.Add(link, QStringLiteral("plan.pdf"), QStringLiteral("plan.pdf"));
    AddDescription(mail,
                   {files.path(),
                    QStringLiteral("photo.png"),
                    QStringLiteral("photo(1).png"),
                    QStringLiteral("img01@example"),
                    {}},
                   true);
    RestoreOriginalAttachments(fake::ref(mail.item));

    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, kLinkQuestion);
    ASSERT_EQ(post.added.size(), 2u);
    EXPECT_EQ(post.added[1].name, QStringLiteral("photo.png"));
    EXPECT_EQ(post.added[1].bytes, QByteArray("png bytes"));
    EXPECT_EQ(post.added[1].fields.at(0x3712001F), QStringLiteral("img01@example"));
    EXPECT_TRUE(mail.Names().isEmpty());
}

TEST_F(OutgoingRestore, ADescriptionFirstAsksInItsOwnWords) {
    Saved(QStringLiteral("a.pdf"), "A");
    AddDescription(mail, {files.path(), QStringLiteral("a.pdf"), QStringLiteral("a.pdf"), {}, {}}, true);
    RestoreOriginalAttachments(fake::ref(mail.item));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(
        boxes.calls()[0].text,
        QStringLiteral("Do you want to replace shortcut and tavrin attachment info file by original file"));
    ASSERT_EQ(post.added.size(), 1u);
    // The description has no content identifier, so the field must be absent and not merely empty.
    EXPECT_TRUE(post.added[0].fields.count(0x3712001F) == 0);
}

// A description the suite did not record, or one naming a file outside its folder, is never
// followed: it goes out as it is, and the user is told.
TEST_F(OutgoingRestore, ForgedAndUnsafeDescriptionsAreLeftAndTold) {
    // The file really exists, so the empty list of added files below comes from the refusal and
    // not from a file that could not be found.
    Saved(QStringLiteral("secret.txt"), "must not leave");
    // Names an existing file inside its folder and differs from an accepted description only in
    // the absent record.
    AddDescription(mail, {files.path(), QStringLiteral("secret.txt"), QStringLiteral("secret.txt"), {}, {}},
                   false);
    // Carries the record, but its new name climbs out of the folder with "..", so the record alone
    // is not enough.
    AddDescription(mail, {files.path(), QStringLiteral("x.txt"), QStringLiteral("../secret.txt"), {}, {}},
                   true);
    RestoreOriginalAttachments(fake::ref(mail.item));
    EXPECT_TRUE(post.added.empty());
    EXPECT_EQ(mail.Names(), QStringList({kAttachmentInfoFileName, kAttachmentInfoFileName}));
    // The first box is the usual question, the second the message with the count. Both refusals
    // are reported together, not one box for each.
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[1].text,
              QStringLiteral("2 attachments were sent as they are: this program did not make them."));
    EXPECT_EQ(mail.saves, 1);
}

// ---- zipped links, through the real archiver

class ZippedLinks : public OutgoingRestore {
protected:
    void SetUp() override {
        // The archiver is taken from TAVRIN_PROGRAM_DIR if that is set, otherwise from ../bin
        // beside the test program.
        const QString folder = qEnvironmentVariable(
            "TAVRIN_PROGRAM_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        archiver.start(folder + QStringLiteral("/TavrinZipCompression"), {});
        ASSERT_TRUE(archiver.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        // A started process does not yet have its window, and requests are sent to that window. It
        // is looked for every 20 ms, for up to 20 seconds.
        while ((hwnd = win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION)) == 0 && t.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_NE(hwnd, 0);
    }
    void TearDown() override {
        // Asks the archiver to close and kills it if it is still running after ten seconds. A
        // window left behind would break the test that needs the archiver to be absent.
        win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
        if (!archiver.waitForFinished(10000)) archiver.kill();
    }

    // An archive of the folder holding one entry with these bytes; the link path is the archive.
    QString Zip(const QString& folder, const QString& entry, const QByteArray& bytes) {
        // Two calls with the same entry name overwrite one source file. This does no harm, as the
        // first archive is finished before Zip returns.
        const QString source = files.filePath(QStringLiteral("source-") + entry);
        WriteAll(source, bytes);
        const QString target = files.filePath(folder);
        QDir().mkpath(target);
        QByteArray request;
        EXPECT_TRUE(WriteZipAddRequest(
            ST_ZIP_ADD_REQUEST{target, QStringLiteral("saved"), source, entry, {}, QStringLiteral("###"), {}},
            request));
        // The structure only points at the request's bytes. SendMessageW returns after the
        // receiver has handled the message, so the local buffer lives long enough; a posted
        // message would not guarantee that.
        win::COPYDATASTRUCT data{ZIP_REQUEST_ADD, win::DWORD(request.size()), request.constData()};
        // A result of 0 counts as a refused or failed request, so a missing archive shows up here
        // and not later as a puzzling restore failure.
        EXPECT_NE(win::SendMessageW(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data)), 0);
        return target + QStringLiteral("/saved.zip");
    }

    QProcess archiver;
    win::HWND hwnd = 0;
};

TEST_F(ZippedLinks, EachEntryIsAttachedUnderItsLinksNameAndItsCopyRemoved) {
    // Two archives whose entries share one name.
    const QString one = Zip(QStringLiteral("one"), QStringLiteral("data.csv"), "first file");
    const QString two = Zip(QStringLiteral("two"), QStringLiteral("data.csv"), "second file");
    // The part of the display name before the marker is the entry to extract; the file name is
    // what the recipient sees. Here data.csv is extracted and attached as january.csv.
    mail.Add(one, QStringLiteral("data.csv<Zip File Name>"), QStringLiteral("january.csv"));
    // The blanks around the entry name must be dropped: " data.csv " has to find the entry
    // data.csv.
    mail.Add(two, QStringLiteral(" data.csv <Zip File Name>"), QStringLiteral("february.csv"));
    // The temporary folder is listed before and after, so any extracted copy or folder left behind
    // makes the final comparison fail.
    const QStringList before = QDir(win::GetTempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    RestoreOriginalAttachments(fake::ref(mail.item));

    ASSERT_EQ(post.added.size(), 2u);
    EXPECT_EQ(post.added[0].name, QStringLiteral("january.csv"));
    EXPECT_EQ(post.added[0].bytes, QByteArray("first file"));
    EXPECT_EQ(post.added[1].name, QStringLiteral("february.csv"));
    EXPECT_EQ(post.added[1].bytes, QByteArray("second file"));
    // Both entries are called data.csv. With one shared path the second copy could replace the
    // first before it was attached.
    EXPECT_NE(post.added[0].path, post.added[1].path);
    EXPECT_TRUE(mail.Names().isEmpty());
    EXPECT_EQ(QDir(win::GetTempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(ZippedLinks, AnEntryNameThatIsAPathIsLeftAndTold) {
    const QString archive = Zip(QStringLiteral("one"), QStringLiteral("data.csv"), "bytes");
    // The archive does hold data.csv, but the link asks for ../data.csv. The name is refused as it
    // stands and not shortened to its last part.
    mail.Add(archive, QStringLiteral("../data.csv<Zip File Name>"), QStringLiteral("data.csv"));
    RestoreOriginalAttachments(fake::ref(mail.item));
    EXPECT_TRUE(post.added.empty());
    EXPECT_EQ(mail.Names(), QStringList({QStringLiteral("data.csv")}));
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[1].text,
              QStringLiteral("1 attachments were sent as they are: this program did not make them."));
}

TEST_F(OutgoingRestore, AZippedLinkWithoutTheArchiverShowsTheArchiveAndEntryJoinedDirectly) {
    // This test uses the base fixture, which starts no archiver. A window found here would belong
    // to another process and would change the outcome.
    ASSERT_EQ(win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION), 0);
    mail.Add(QStringLiteral("/srv/saved/mail.zip"), QStringLiteral("data.csv<Zip File Name>"),
             QStringLiteral("data.csv"));
    QString shown;
    ui::ScriptedModalRuns runs({[&](ui::Dialog& d) {
        shown = static_cast<CCheckFileExistenceDlg&>(d).path;
        d.dispatchCommand(ui::IDCANCEL);
    }});
    RestoreOriginalAttachments(fake::ref(mail.item));
    // The path shown is the archive and the entry with no separator between them:
    // /srv/saved/mail.zip and data.csv give /srv/saved/mail.zipdata.csv.
    EXPECT_EQ(shown, QStringLiteral("/srv/saved/mail.zipdata.csv"));
    EXPECT_EQ(mail.Names(), QStringList({QStringLiteral("data.csv")}));
}

// End to end: a processed message queued in the Outbox goes through the real application object,
// the listener and the session library's safe post item, and reaches Sent Items with its files.
TEST_F(ZippedLinks, AQueuedMessageReachesSentItemsWithItsOriginalsAndNoLinkLeft) {
    // Puts the earlier factory back in place of the recorder, so the files really reach the
    // message. For that reason post.added is not looked at in this test.
    platform::com::registerClass(post.kProgId, post.previous);
    // The length is given because the data contains a zero byte: 12 characters of text and 2
    // further bytes make 14. Without it the array would end at the zero.
    const QString report =
        Saved(QStringLiteral("saved/report(1).pdf"), QByteArray("%PDF report \x00\x01", 14));
    Saved(QStringLiteral("saved/photo(1).png"), "png \x89 bytes");
    const QString archive = Zip(QStringLiteral("zipped"), QStringLiteral("data.csv"), "a,b\n1,2\n");
    COutlookMailProcessData description;
    description.targetFolder = files.filePath(QStringLiteral("saved"));
    description.originalName = QStringLiteral("photo.png");
    description.newName = QStringLiteral("photo(1).png");
    const QString text = files.filePath(QStringLiteral("description.txt"));
    // Writes the description in the real text format, so its bytes can serve below as the contents
    // of the fixture's attachment.
    ASSERT_EQ(WriteAttachmentInfoFile(text, description), 1);

    using namespace platform::mailstore::testing;
    using Kind = FixtureAttachment::Kind;
    // The processed message holds one of each kind: a description, a plain link and a zipped link.
    // No Sent Items folder is set up.
    StoreFixture fx({FixtureStore{
        .folders = {
            FixtureFolder{.path = QStringLiteral("Inbox"),
                          .messages = {FixtureMessage{
                              .subject = QStringLiteral("Figures"),
                              .attachments = {{.fileName = kAttachmentInfoFileName, .data = ReadAll(text)},
                                              {.kind = Kind::Link,
                                               .fileName = QStringLiteral("report.pdf"),
                                               .linkPath = report},
                                              {.kind = Kind::Link,
                                               .fileName = QStringLiteral("data.csv"),
                                               .linkPath = archive,
                                               .displayName = QStringLiteral("data.csv<Zip File Name>")}}}}},
            FixtureFolder{.path = QStringLiteral("Outbox")}}}});
    const QString inbox = QStringLiteral("Personal Folders\\Inbox");
    const auto processed = fx.message(inbox, 0);
    ASSERT_EQ(processed->attachment(0)->fileName(), kAttachmentInfoFileName);
    // Sets the mark that the restore looks for in the store's records. Without it the description
    // would be left in the message, as in the test of forged descriptions. The check above makes
    // sure that the mark goes on the right attachment.
    processed->attachment(0)->setProperty(0x6100001F, kAttachmentInfoFileName);
    processed->save();
    // Queues a copy, so the message in the Inbox can be compared at the end.
    platform::mailstore::SubmitCopy(*processed, *fx.folder(QStringLiteral("Personal Folders\\Outbox")));

    DispatchRef app;
    ASSERT_TRUE(
        platform::com::CreateDispatch(QString::fromLatin1(platform::outlook::ApplicationProgId), app));
    auto listener = std::make_shared<COutlookEventListener>();
    ASSERT_EQ(listener->Advise(app), platform::com::S_OK);
    const QString sentPath = QStringLiteral("Personal Folders\\Sent Items");
    // Waits while running the event loop, through which the sending proceeds. The folder is tested
    // first because it may not exist until the message has been sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fx.folder(sentPath) && fx.folder(sentPath)->messageNames().size() == 1; }, 30000));

    EXPECT_EQ(boxes.calls().size(), 1u);
    const auto sent = fx.message(sentPath, 0);
    // Collected by name, so the order of the attachments does not matter, while a missing one or a
    // further name makes the comparison fail.
    std::map<QString, QByteArray> attached;
    for (int i = 0; i < sent->attachmentCount(); ++i) {
        const auto a = sent->attachment(i);
        EXPECT_FALSE(a->isLink()) << a->fileName().toStdString();
        attached[a->fileName()] = a->contents();
    }
    const std::map<QString, QByteArray> expected = {
        {QStringLiteral("photo.png"), "png \x89 bytes"},
        {QStringLiteral("report.pdf"), QByteArray("%PDF report \x00\x01", 14)},
        {QStringLiteral("data.csv"), "a,b\n1,2\n"},
    };
    EXPECT_EQ(attached, expected);
    // The message must have moved on from the Outbox, not merely been copied to Sent Items.
    EXPECT_TRUE(fx.folder(QStringLiteral("Personal Folders\\Outbox"))->messageNames().isEmpty());
    // The processed original keeps its links.
    EXPECT_EQ(fx.message(inbox, 0)->attachmentCount(), 3);
}

// ---- the listener

TEST(OutlookEventListener, OffersItselfForItsThreeInterfacesOnly) {
    auto listener = std::make_shared<COutlookEventListener>();
    // The first two identifiers are those of IUnknown and IDispatch. Each query must return the
    // listener itself, not a helper object.
    for (const char* iid :
         {"{00000000-0000-0000-C000-000000000046}", "{00020400-0000-0000-C000-000000000046}",
          platform::outlook::ApplicationEventsIid})
        EXPECT_EQ(listener->queryInterface(QString::fromLatin1(iid)), listener) << iid;
    EXPECT_EQ(listener->queryInterface(QString::fromLatin1(platform::outlook::ConnectionPointContainerIid)),
              nullptr);
    // Shows that answering the queries left no lasting reference: once the test lets go of its
    // own, the listener must be destroyed.
    std::weak_ptr<COutlookEventListener> last = listener;
    listener.reset();
    EXPECT_TRUE(last.expired());
}

TEST(OutlookEventListener, OnlyAnItemSendWithAnItemObjectReachesTheRestore) {
    ui::ScriptedMessageBoxes boxes;
    auto listener = std::make_shared<COutlookEventListener>();
    FakeItem mail;
    const DispatchRef item = fake::ref(mail.item);
    Variant cancel = Variant::fromBool(false);
    // Arguments arrive in COM order, last parameter first, so Cancel precedes the item. The four
    // events are another event with a valid item, a send without an item, one with a string in its
    // place and one with a null object.
    const std::vector<std::pair<platform::com::DISPID, Args>> events = {
        {0xF003, {Variant::byRef(&cancel), Variant::fromDispatch(item)}},
        {DISPID_ITEMSEND, {Variant::byRef(&cancel)}},
        {DISPID_ITEMSEND, {Variant::byRef(&cancel), Variant::fromString(QStringLiteral("no object"))}},
        {DISPID_ITEMSEND, {Variant::byRef(&cancel), Variant::fromDispatch({})}},
    };
    for (const auto& [id, args] : events) EXPECT_NO_THROW(listener->invoke(id, InvokeKind::Method, args));
    // The restore saves even an item without attachments, so a count of 0 proves that none of the
    // four events reached it.
    EXPECT_EQ(mail.saves, 0);

    // Taken before the call and compared afterwards, to show that the listener does not hold on to
    // the item once the event is over.
    const long references = mail.item.use_count();
    listener->invoke(DISPID_ITEMSEND, InvokeKind::Method,
                     {Variant::byRef(&cancel), Variant::fromDispatch(item)});
    EXPECT_EQ(mail.saves, 1);
    // The listener must leave Cancel at false, otherwise the client would stop the send.
    EXPECT_FALSE(cancel.toBool());
    EXPECT_EQ(mail.item.use_count(), references);
}

}  // namespace

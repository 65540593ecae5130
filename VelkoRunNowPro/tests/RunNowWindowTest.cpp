// The Run Now window driven as a user drives it: it runs, asks before it stops, settles the
// rows and says how the run ended, exports its grids, and starts the zip archiver it needs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include "VelkoRunNowPro/VelkoRunNowProDlg.h"
#include "VelkoRunNowPro/tests/RunNowFixture.h"
#include "common/control/ControlProtocol.h"
#include "common/engine/OutlookMailProcessor.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/ui/VisualManager.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {

// The window is shown and its events run before the grab, so that layout and painting have taken
// place. A failed save leaves only this helper, not the calling test.
void Render(QWidget& window, const QString& name) {
    window.show();
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    ASSERT_TRUE(window.grab().toImage().save(dir + QLatin1Char('/') + name));
}

QString Status(CVelkoRunNowProDlg& dlg, int row) {
    return dlg.summaryGrid()->GetRow(row)->GetItem(2)->GetValue().toString();
}

// A Run Now window over rules of the fixture stores, with the archiver start counted instead
// of made (unless a test wants the real one).
class RunNowWindow : public ::testing::Test {
protected:
    // The starter is replaced before any window exists, because a run would otherwise start a real
    // archiver process. The returned previous starter is kept for the destructor.
    RunNowWindow() {
        applyVisualManagerLook();
        setProgramTitle(PRODUCT_TITLE);
        options.ignoreProcessed = 0;
        m_previousStarter = CVelkoRunNowProDlg::setZipArchiverStarter([this] { ++archiverStarts; });
    }
    // Also undoes a test's own switch to the real starter, so the setting does not leak into the
    // next test.
    ~RunNowWindow() override { CVelkoRunNowProDlg::setZipArchiverStarter(m_previousStarter); }

    // With unopenableSecond the second entry gets a store identifier that matches no fixture store
    // while its folder identifier stays right. It needs at least two paths. Repeated calls add
    // further rules, all saving into the same target folder.
    void AddRule(std::initializer_list<const char*> paths, bool unopenableSecond = false) {
        SourceFolderList list;
        for (const char* p : paths) list.push_back(stores.source(QString::fromLatin1(p)));
        if (unopenableSecond) list[1].SetStoreEntryID(QStringLiteral("0000000000000000DEADBEEF00000000"));
        rules.push_back(SaveRule(QStringLiteral("Rule"), target.path(), list));
    }

    // Runs the window modally; `body` acts on it once it has started, the nested steps answer
    // the windows it opens in turn (confirmations, About box).
    int Run(std::function<void(CVelkoRunNowProDlg&)> body, std::vector<Dialog::ModalScript> nested = {}) {
        // Scripts are used up in the order in which modal windows open. The run window is opened
        // first, so its script comes first and the cast to its type holds; the nested ones follow
        // for the windows it opens.
        std::vector<Dialog::ModalScript> steps{[&](Dialog& d) { body(static_cast<CVelkoRunNowProDlg&>(d)); }};
        for (auto& s : nested) steps.push_back(std::move(s));
        ScriptedModalRuns runs(std::move(steps));
        // The window gets pointers to the fixture's rules and options, so a test must set both up
        // before calling Run. The window is gone when Run returns; anything needed later has to be
        // copied out by the body.
        CVelkoRunNowProDlg dlg(&rules, &options, 0);
        const int code = dlg.DoModal();
        modalTemplates = runs.templates();
        modalCaptions = runs.captions();
        return code;
    }

    static bool Ended(CVelkoRunNowProDlg& dlg) {
        return WaitFor([&] { return dlg.workEnded(); });
    }
    static void Click(Dialog& dlg, int id) { QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton); }

    RunNowStores stores;
    QTemporaryDir target;
    RuleInfoList rules;
    ST_RUN_OPTIONS options;
    ScriptedMessageBoxes boxes;
    int archiverStarts = 0;
    std::vector<int> modalTemplates;
    std::vector<QString> modalCaptions;

private:
    CVelkoRunNowProDlg::ZipArchiverStarter m_previousStarter;
};

}  // namespace

TEST_F(RunNowWindow, EndsWithSettledRowsAndAMessageThatSaysHowTheRunWent) {
    struct Case {
        const char* name;
        bool failingStore;
        bool noRules;
        std::vector<const char*> statuses;
        const char* message;
    };
    // In the second case only Mailbox B gets the bad identifier. Its row says "Failed", the folder
    // after it is still processed, and the message counts 1 of 3. Without rules there are no rows
    // at all, but the run still ends with a message.
    const Case cases[] = {
        {"every folder done",
         false,
         false,
         {"2 of 2 Message Process", "1 of 1 Message Process", "1 of 1 Message Process"},
         "Process completed successfully."},
        {"a store that cannot be opened",
         true,
         false,
         {"2 of 2 Message Process", "Failed", "1 of 1 Message Process"},
         "Process completed with errors: 1 of 3 folders failed."},
        {"the database gave no rule", false, true, {}, "No rule could be loaded from the rule database."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rules and recorded boxes belong to the fixture and would pile up from case to case,
        // breaking the row count and the check for exactly one message.
        rules.clear();
        boxes.clear();
        if (!c.noRules) AddRule({"Mailbox A\\Inbox", "Mailbox B\\Inbox", "Mailbox A\\Sent"}, c.failingStore);
        const int code = Run([&](CVelkoRunNowProDlg& dlg) {
            ASSERT_TRUE(Ended(dlg));
            ASSERT_EQ(dlg.summaryGrid()->GetRowCount(), int(c.statuses.size()));
            for (size_t r = 0; r < c.statuses.size(); ++r)
                EXPECT_EQ(Status(dlg, int(r)), QString::fromLatin1(c.statuses[r]));
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.calls()[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(boxes.calls()[0].caption, PRODUCT_TITLE);
            EXPECT_EQ(boxes.calls()[0].style, MB_OK | MB_ICONEXCLAMATION);
            EXPECT_EQ(dlg.GetDlgItemText(IDCANCEL), QStringLiteral("Close"));
            EXPECT_TRUE(dlg.GetDlgItem(IDCANCEL)->isEnabled());
            EXPECT_TRUE(dlg.GetDlgItem(CProgressDlg::kExportId)->isEnabled());
            if (!c.failingStore && !c.noRules) {
                // One row per message over all folders: 2 + 1 + 1 = 4.
                EXPECT_EQ(dlg.detailsGrid()->GetRowCount(), 4);
                dlg.resize(700, 460);
                Render(dlg, QStringLiteral("runnow-ended.png"));
            }
            Click(dlg, IDCANCEL);
            EXPECT_TRUE(dlg.ended());
        });
        EXPECT_EQ(code, IDCANCEL);
    }
}

TEST_F(RunNowWindow, WhileRunningEnterIsIgnoredAndCancelAsksBeforeItStops) {
    AddRule({"Mailbox A\\Inbox", "Mailbox A\\Sent"});
    AddRule({"Mailbox B\\Inbox"});
    std::atomic<bool> release{false};
    // Holds the worker inside its first logon until release is set. The wait is on the worker's
    // thread, so the window stays usable and the running state can be checked without racing the
    // end of the run.
    LogonCounter counter([&](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    bool stoppedAfterYes = false;
    Run(
        [&](CVelkoRunNowProDlg& dlg) {
            // Once the count is 1 the worker is held, so the rows below cannot change. There are
            // three: two folders from the first rule and one from the second.
            ASSERT_TRUE(WaitFor([&] { return counter.logons() == 1; }));
            EXPECT_EQ(dlg.summaryGrid()->GetRowCount(), 3);
            EXPECT_EQ(Status(dlg, 0), QStringLiteral("Waiting..."));
            EXPECT_FALSE(dlg.GetDlgItem(CProgressDlg::kExportId)->isEnabled());
            dlg.resize(700, 460);
            Render(dlg, QStringLiteral("runnow-running.png"));
            QTest::keyClick(&dlg, Qt::Key_Return);
            EXPECT_FALSE(dlg.ended());

            // The click returns only after the confirmation has closed. The first nested script
            // presses its Cancel button, which must leave the run without an abort request and the
            // button usable.
            Click(dlg, IDCANCEL);  // No: the run goes on
            EXPECT_TRUE(dlg.GetDlgItem(IDCANCEL)->isEnabled());
            EXPECT_FALSE(dlg.processor()->runContext->IsAbortRequested());
            Click(dlg, IDCANCEL);  // Yes
            EXPECT_TRUE(dlg.processor()->runContext->IsAbortRequested());
            // After Yes the button stays disabled until the worker has ended, so the user cannot
            // ask for the stop twice.
            stoppedAfterYes = !dlg.GetDlgItem(IDCANCEL)->isEnabled();

            // The worker can notice the abort only now. It was held before any folder was
            // processed, so every row ends as "Cancelled", including the one of the second rule.
            release = true;
            ASSERT_TRUE(Ended(dlg));
            for (int r = 0; r < 3; ++r) EXPECT_EQ(Status(dlg, r), QStringLiteral("Cancelled"));
            EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process aborted by user.")});
            QTest::keyClick(&dlg, Qt::Key_Return);  // the ended window closes on Enter
            EXPECT_TRUE(dlg.ended());
        },
        {[](Dialog& confirmation) { QTest::mouseClick(confirmation.GetDlgItem(IDCANCEL), Qt::LeftButton); },
         [](Dialog& confirmation) { QTest::mouseClick(confirmation.GetDlgItem(IDOK), Qt::LeftButton); }});
    EXPECT_TRUE(stoppedAfterYes);
    // Template 102 is the run window and 141 the confirmation. Exactly two confirmations also
    // prove that Enter, pressed during the run, did not ask anything.
    EXPECT_EQ(modalTemplates, (std::vector<int>{102, 141, 141}));
    // The abort took effect after the logon that was under way; the second rule did not cause
    // another.
    EXPECT_EQ(counter.logons(), 1);
}

TEST_F(RunNowWindow, TheWorkerEndingWhileTheConfirmationIsOpenClosesItAsNo) {
    AddRule({"Mailbox A\\Inbox"});
    std::atomic<bool> release{false};
    LogonCounter counter([&](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    bool confirmationClosedItself = false;
    Run(
        [&](CVelkoRunNowProDlg& dlg) {
            ASSERT_TRUE(WaitFor([&] { return counter.logons() == 1; }));
            // Blocks while the confirmation is open. The nested script lets the worker finish
            // during that time, so the run is already over when this returns, and the lines below
            // check that the late answer neither aborted it nor closed the window.
            Click(dlg, IDCANCEL);
            EXPECT_FALSE(dlg.processor()->runContext->IsAbortRequested());
            EXPECT_EQ(Status(dlg, 0), QStringLiteral("2 of 2 Message Process"));
            EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process completed successfully.")});
            EXPECT_EQ(dlg.GetDlgItemText(IDCANCEL), QStringLiteral("Close"));
            EXPECT_TRUE(dlg.GetDlgItem(IDCANCEL)->isEnabled());
            // A second click is needed because the first one was spent on the confirmation; the
            // button now closes the window.
            Click(dlg, IDCANCEL);
        },
        {[&](Dialog& confirmation) {
            // The release must happen inside the confirmation's own script, as only there is the
            // box open. WaitFor then runs the events that carry the worker's end to the window,
            // and the box ends with the same code as a No.
            release = true;
            confirmationClosedItself = WaitFor([&] { return confirmation.ended(); });
            EXPECT_EQ(confirmation.endCode(), IDCANCEL);
        }});
    EXPECT_TRUE(confirmationClosedItself);
}

// No rule is added, so the run has no folders to process and the test is about layout alone.
TEST_F(RunNowWindow, GridsShareTheClientAreaAndCancelKeepsToTheCorner) {
    Run([&](CVelkoRunNowProDlg& dlg) {
        ASSERT_TRUE(Ended(dlg));
        dlg.show();
        dlg.resize(600, 400);
        QCoreApplication::processEvents();
        // Both grids are 600 - 2 * 5 = 590 wide. The upper one covers 45 to 195 and the lower one
        // 205 to 355, which leaves a gap of 10 between them and 45 below for the buttons.
        EXPECT_EQ(dlg.summaryGrid()->geometry(), QRect(5, 45, 590, 150));
        EXPECT_EQ(dlg.detailsGrid()->geometry(), QRect(5, 205, 590, 150));
        const QRect cancel = dlg.GetDlgItem(IDCANCEL)->geometry();
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge:
        // 593 of 600, a margin of 7. The same holds for bottom().
        EXPECT_EQ(cancel.right() + 1, 600 - 7);
        EXPECT_EQ(cancel.bottom() + 1, 400 - 7);
        Click(dlg, IDCANCEL);
    });
}

TEST_F(RunNowWindow, StartsTheZipArchiverOnceAndOnlyWhenItsWindowIsMissing) {
    // A bare window with the archiver's caption is enough to count as running. It is destroyed at
    // the end of the first pass, so the second finds none.
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        archiverStarts = 0;
        std::unique_ptr<platform::win::Window> archiver;
        if (running)
            archiver =
                std::make_unique<platform::win::Window>(QStringLiteral("#32770"), CAPTION_ZIP_COMPRESSION);
        // Rules are not cleared between the passes, so the second pass runs with two rules. The
        // expected count of 1 thus also shows that the archiver is started once per run, not once
        // per rule.
        AddRule({"Mailbox A\\Projects"});
        Run([&](CVelkoRunNowProDlg& dlg) {
            ASSERT_TRUE(Ended(dlg));
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(archiverStarts, running ? 0 : 1);
    }
}

TEST_F(RunNowWindow, ItsSystemMenuOpensTheAboutBox) {
    Run(
        [&](CVelkoRunNowProDlg& dlg) {
            ASSERT_TRUE(Ended(dlg));
            dlg.show();
            QTest::keyClick(&dlg, Qt::Key_Space, Qt::AltModifier);
            QMenu* menu = dlg.GetSystemMenu();
            ASSERT_TRUE(menu->isVisible());
            // The About entry is expected to be the last one in the system menu.
            QAction* about = menu->actions().back();
            EXPECT_EQ(about->text(), QStringLiteral("&About VelkoRunNowPro..."));
            about->trigger();
            // Runs pending events first, so that an About box opened through a queued command
            // appears before the window is closed.
            QCoreApplication::processEvents();
            Click(dlg, IDCANCEL);
        },
        {[](Dialog& about) {
            Render(about, QStringLiteral("runnow-about.png"));
            QTest::keyClick(&about, Qt::Key_Return);
        }});
    // 102 is the run window and 100 the About box, in the order they opened.
    EXPECT_EQ(modalTemplates, (std::vector<int>{102, 100}));
    EXPECT_EQ(modalCaptions.back(), QStringLiteral("About VelkoRunNowPro"));
}

TEST_F(RunNowWindow, ExportWritesTheReportUnderTheChosenNameAndSaysSo) {
    AddRule({"Mailbox A\\Inbox"});
    QDir folder(target.path());
    // The run saves its attachments into the target folder itself, so reports get a subfolder of
    // their own and the file list at the end holds nothing else.
    ASSERT_TRUE(folder.mkdir(QStringLiteral("Reports")));
    const QString reports = folder.filePath(QStringLiteral("Reports"));
    struct Case {
        QString chosen;
        QString written;  // empty: nothing written
        QString message;
    };
    // A name without an extension gets .html: Run1 becomes Run1.html. Run2.HTML and a.html.bak are
    // kept as they are. An empty choice stands for a cancelled file dialog and must stay silent,
    // while a folder that does not exist gives an error message.
    const Case cases[] = {
        {reports + QStringLiteral("/Run1"), reports + QStringLiteral("/Run1.html"),
         QStringLiteral("Information has been saved to HTML file.")},
        {reports + QStringLiteral("/Run2.HTML"), reports + QStringLiteral("/Run2.HTML"),
         QStringLiteral("Information has been saved to HTML file.")},
        {reports + QStringLiteral("/a.html.bak"), reports + QStringLiteral("/a.html.bak"),
         QStringLiteral("Information has been saved to HTML file.")},
        {QString(), QString(), QString()},
        {reports + QStringLiteral("/missing/Run3"), QString(),
         QStringLiteral("The report could not be saved: ")},
    };
    // One ended window exports five times, which shows that a cancelled or failed export does not
    // block the next.
    Run([&](CVelkoRunNowProDlg& dlg) {
        ASSERT_TRUE(Ended(dlg));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            boxes.clear();
            // Answers the save dialog with the chosen path for this case only; the call count
            // below confirms that one click asks exactly once.
            ScriptedShell shell({c.chosen});
            Click(dlg, CProgressDlg::kExportId);
            ASSERT_EQ(shell.calls().size(), 1u);
            EXPECT_EQ(shell.calls()[0].kind, Shell::Kind::SaveFile);
            EXPECT_EQ(shell.calls()[0].filter, QStringLiteral("Html Files (*.html)|*.html||"));
            if (c.message.isEmpty()) {
                EXPECT_TRUE(boxes.calls().empty());
                continue;
            }
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_TRUE(boxes.calls()[0].text.startsWith(c.message)) << boxes.calls()[0].text.toStdString();
            EXPECT_EQ(boxes.calls()[0].caption, PRODUCT_TITLE);
            if (c.written.isEmpty()) {
                EXPECT_GT(boxes.calls()[0].text.size(), c.message.size());  // the reason follows
                continue;
            }
            QFile report(c.written);
            ASSERT_TRUE(report.open(QIODevice::ReadOnly));
            const QByteArray bytes = report.readAll();
            // The report is UTF-16 in little-endian order with its byte order mark. Decoding skips
            // those 2 bytes and halves the rest, so a file of 102 bytes gives 50 code units.
            ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                                    (bytes.size() - 2) / 2);
            // Lines end in a bare line feed, and the row text below relies on that.
            EXPECT_FALSE(text.contains(QLatin1Char('\r')));
            EXPECT_TRUE(
                text.contains(QStringLiteral("<TR><TD>1</TD>\n<TD>Mailbox A\\Inbox</TD>\n"
                                             "<TD>2 of 2 Message Process</TD>\n<TD>2</TD>\n</TR>\n")));
            // Angle brackets are escaped but the ampersand is written unchanged, so "Q&A" stays as
            // it is.
            EXPECT_TRUE(text.contains(QStringLiteral("<TD>Re: &lt;urgent&gt; Q&A</TD>\n")));
        }
        QStringList written = QDir(reports).entryList(QDir::Files);
        // QDir sorts without regard to case by default. This plain sort puts capitals first, which
        // gives the expected order with a.html.bak last.
        written.sort();
        EXPECT_EQ(written, (QStringList{QStringLiteral("Run1.html"), QStringLiteral("Run2.HTML"),
                                        QStringLiteral("a.html.bak")}));
        Click(dlg, IDCANCEL);
    });
}

TEST_F(RunNowWindow, AZippedRuleRunsThroughTheArchiverTheWindowStartsWithoutAFailure) {
    // With an archiver already open the window would not start one, and the test would pass
    // without trying the real start.
    ASSERT_EQ(platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION), 0);
    CVelkoRunNowProDlg::setZipArchiverStarter({});  // the real start of the program folder's archiver
    AddRule({"Mailbox A\\Inbox", "Mailbox A\\Sent", "Mailbox B\\Inbox"});
    rules[0]->archivePage.compress = 1;
    // A minimum of 0 lets the tiny fixture attachments, a few dozen bytes each, be zipped as well.
    rules[0]->archivePage.minSizeKb = 0;
    rules[0]->archivePage.zipPassword = QStringLiteral("s3cret pass");
    Run([&](CVelkoRunNowProDlg& dlg) {
        ASSERT_TRUE(Ended(dlg));
        EXPECT_EQ(Status(dlg, 0), QStringLiteral("2 of 2 Message Process"));
        EXPECT_EQ(Status(dlg, 1), QStringLiteral("1 of 1 Message Process"));
        EXPECT_EQ(Status(dlg, 2), QStringLiteral("1 of 1 Message Process"));
        EXPECT_EQ(dlg.detailsGrid()->GetRowCount(), 4);
        Click(dlg, IDCANCEL);
    });
    // Four attachments give four zip files, one each and not one per folder or per rule.
    EXPECT_EQ(QDir(target.path()).entryList({QStringLiteral("*.zip")}, QDir::Files).size(), 4);
    const platform::win::HWND archiver = platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION);
    ASSERT_NE(archiver, 0);
    // The archiver is a process of its own and outlives the run window. It must be closed and seen
    // to be gone, or tests that expect no archiver window would find this one.
    platform::win::PostMessageW(archiver, platform::win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0; }));
}

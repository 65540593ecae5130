/*
 * Checks the page whose buttons start separate tool programs. The fixture points the program
 * folder at a temporary directory, where shell scripts stand in for the tools and log how they
 * were started. A test sends a button's command, waits until the page reports itself idle again
 * and then reads the log, the recorded message boxes or the hand-over file. The page's m_bIdle
 * carries the state between these steps: 0 while a tool is being run, 1 when the page accepts
 * commands.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include "Selvorant/RestoreAttachmentFolderDlg.h"
#include "Selvorant/VelkoMainToolPage.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PropertySheet.h"

using namespace platform::ui;

namespace {

// A private program folder whose stand-in programs note their parameters in a file and end.
class ToolPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = qgetenv("TAVRIN_PROGRAM_DIR");
        qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
        qputenv("TAVRIN_TOOL_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("starts.log"))));
        // The mutex lets the hook be called on another thread than the one that reads the texts
        // through boxes().
        SetControlMessageBoxHook([this](platform::win::HWND, const QString& text, const QString&) {
            std::lock_guard lock(m_mutex);
            m_boxes << text;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must go before the fixture does.
        SetControlMessageBoxHook({});
        qputenv("TAVRIN_PROGRAM_DIR", m_old);
    }

    // Call this before the page's command; a program that is not installed gives the missing-tool
    // message instead.
    void install(const QString& name) {
        QFile script(m_dir.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each start appends one line of program name, bar and first parameter. Further parameters
        // would not show up in the log.
        script.write("#!/bin/sh\nprintf '%s|%s\\n' \"$(basename \"$0\")\" \"$1\" >> \"$TAVRIN_TOOL_LOG\"\n");
        script.close();
        // Without the execute permission the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList starts() const {
        QFile log(m_dir.filePath(QStringLiteral("starts.log")));
        // The log does not exist until a program has run, so a missing file means no starts.
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }
    // Lets the launcher end and its WM_APP_WORK_DONE arrive.
    static bool waitIdle(const CVelkoMainToolPage& page) {
        QDeadlineTimer deadline(10000);
        while (page.m_bIdle == 0 && !deadline.hasExpired()) {
            // The finishing message arrives through the event loop, so sleeping alone would never
            // see the page become idle. After ten seconds the wait gives up and returns false.
            QApplication::processEvents();
            QThread::msleep(5);
        }
        return page.m_bIdle == 1;
    }
    QStringList boxes() {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
    std::mutex m_mutex;
    QStringList m_boxes;
};

QString handleOf(const CVelkoMainToolPage& page) { return QString::number(page.GetSafeHwnd()); }

}  // namespace

TEST_F(ToolPageTest, ADoubleClickStartsTheCompactionToolOnceWithThePagesHandle) {
    install(QStringLiteral("TavrinCompactStorage"));
    CVelkoMainToolPage page;
    ASSERT_TRUE(page.Create());
    page.dispatchCommand(IDC_TOOL_COMPACT);
    // The page is busy as soon as the command returns, before the tool's end has been processed;
    // that is what blocks the second click.
    EXPECT_EQ(page.m_bIdle, 0);
    page.dispatchCommand(IDC_TOOL_COMPACT);  // the page is busy: nothing more starts
    ASSERT_TRUE(waitIdle(page));
    // The parameter is a double quote followed by the handle in decimal: for a handle of 1234 the
    // line reads TavrinCompactStorage|"1234.
    EXPECT_EQ(starts(), QStringList{QStringLiteral("TavrinCompactStorage|\"") + handleOf(page)});
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ToolPageTest, UpdateLinkStartsTheRunNowProgramInItsModeWithThePagesHandle) {
    install(QStringLiteral("TavrinRunNowPro"));
    CVelkoMainToolPage page;
    ASSERT_TRUE(page.Create());
    page.dispatchCommand(IDC_TOOL_UPDATE_LINK);
    ASSERT_TRUE(waitIdle(page));
    // Here the mode comes before the quote, so a handle of 1234 gives TavrinRunNowPro|Update
    // Link"1234.
    EXPECT_EQ(starts(), QStringList{QStringLiteral("TavrinRunNowPro|Update Link\"") + handleOf(page)});
}

TEST_F(ToolPageTest, AMissingCompactionToolIsNamedAndThePageIsIdleAgain) {
    // Nothing is installed, so the start fails. The page must still return to idle, or its buttons
    // would stay blocked.
    CVelkoMainToolPage page;
    ASSERT_TRUE(page.Create());
    page.dispatchCommand(IDC_TOOL_COMPACT);
    ASSERT_TRUE(waitIdle(page));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().front().startsWith(QStringLiteral("\"TavrinCompactStorage.exe\" ")))
        << qPrintable(boxes().front());
}

TEST_F(ToolPageTest, RestoreWritesTheChosenFoldersAndKindForTheRunNowProgram) {
    install(QStringLiteral("TavrinRunNowPro"));
    CVelkoMainToolPage page;
    ASSERT_TRUE(page.Create());
    // A file left from an earlier run would spoil the check that a cancelled choice writes none.
    QFile::remove(GetHandOverFilePath());
    ScriptedMessageBoxes boxes({IDOK, IDOK});  // the folder chooser finds no mail session here

    const Dialog::ModalScript previous =
        Dialog::setModalScript([](Dialog& dialog) { dialog.EndDialog(IDCANCEL); });
    page.dispatchCommand(IDC_TOOL_RESTORE);
    EXPECT_EQ(page.m_bIdle, 1) << "a cancelled choice starts nothing";
    EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));

    Dialog::setModalScript([](Dialog& dialog) {
        // The cast to a reference throws if some other dialog opens, so the script cannot fill in
        // the wrong one. It then sets the chooser's results directly instead of clicking through
        // it.
        auto& chooser = dynamic_cast<CRestoreAttachmentFolderDlg&>(dialog);
        chooser.m_pSelectedFolders = std::make_unique<SourceFolderList>(2);
        (*chooser.m_pSelectedFolders)[0] = {
            {}, QStringLiteral("Personal Folders\\Inbox"), QStringLiteral("S1  "), QStringLiteral("F1 ")};
        (*chooser.m_pSelectedFolders)[1] = {
            {}, QStringLiteral("Personal Folders\\Sent"), QStringLiteral("S1"), QStringLiteral("F2")};
        chooser.m_nRestoreKind = RESTORE_FROM_SHORTCUTS;
        dialog.EndDialog(IDOK);
    });
    page.dispatchCommand(IDC_TOOL_RESTORE);
    Dialog::setModalScript(previous);
    EXPECT_EQ(page.m_bIdle, 0);
    ST_RESTORE_HANDOVER_HEADER header;
    QList<ST_HANDOVER_FOLDER> folders;
    ASSERT_TRUE(ReadRestoreHandOverFile(header, folders));
    // RESTORE_FROM_SHORTCUTS is written to the file as the number 1.
    EXPECT_EQ(header.restoreKind, 1);
    EXPECT_EQ(header.folderCount, 2);
    EXPECT_EQ(header.ownerWindow, std::int32_t(page.GetSafeHwnd()));
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].storeEntryId, QStringLiteral("S1")) << "identifiers lose their trailing blanks";
    EXPECT_EQ(folders[0].folderEntryId, QStringLiteral("F1"));
    EXPECT_EQ(folders[1].folderPath, QStringLiteral("Personal Folders\\Sent"));
    ASSERT_TRUE(waitIdle(page));
    // This parameter is the mode alone. The page's handle travels in the file's header as
    // ownerWindow, cut to 32 bits.
    EXPECT_EQ(starts(), QStringList{QStringLiteral("TavrinRunNowPro|Restore_Attachment")});
}

TEST_F(ToolPageTest, WhileBusyThePageKeepsTheSheetOnItAndEveryButtonIsInert) {
    CVelkoMainToolPage tools;
    PropertyPage about(0, QStringLiteral("About"));
    PropertySheet sheet(QStringLiteral("Tavrin for Attachment Management"));
    sheet.AddPage(&tools);
    sheet.AddPage(&about);
    ASSERT_TRUE(sheet.Create());
    ASSERT_EQ(sheet.GetActiveIndex(), 0);
    // Set by hand, so the page is busy without any tool running and nothing can end that state
    // before the checks.
    tools.m_bIdle = 0;
    const Dialog::ModalScript previous =
        Dialog::setModalScript([](Dialog&) { ADD_FAILURE() << "nothing opens"; });
    for (int id : {IDC_TOOL_UPDATE_LINK, IDC_TOOL_RESTORE, IDC_TOOL_COMPACT, IDC_TOOL_VIEW_LOGS})
        tools.dispatchCommand(id);
    Dialog::setModalScript(previous);
    auto* tabs = sheet.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);  // the About tab clicked
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(starts().isEmpty());
    // The message a finished tool sends is delivered directly; it is answered with 1 and makes the
    // page idle.
    EXPECT_EQ(tools.WindowProc(WM_APP_WORK_DONE, 0, 0), 1);
    EXPECT_EQ(tools.m_bIdle, 1);
    // QTabWidget signals only a real change of index, so this second switch also relies on the
    // refused one having put the tab back to 0.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
}

TEST_F(ToolPageTest, ViewLogsOpensTheLogViewerModally) {
    CVelkoMainToolPage page;
    ASSERT_TRUE(page.Create());
    QString shown;
    const Dialog::ModalScript previous = Dialog::setModalScript([&](Dialog& dialog) {
        shown = dialog.windowTitle();
        dialog.EndDialog(IDCANCEL);
    });
    page.dispatchCommand(IDC_TOOL_VIEW_LOGS);
    Dialog::setModalScript(previous);
    EXPECT_EQ(shown, QStringLiteral("Log Manager"));
    // The viewer is a dialog of this program, not a started tool, so the page is idle once it
    // closes.
    EXPECT_EQ(page.m_bIdle, 1);
}

TEST_F(ToolPageTest, ToolsPageRendered) {
    CVelkoMainToolPage tools;
    PropertySheet sheet(QStringLiteral("Tavrin for Attachment Management"));
    sheet.AddPage(&tools);
    ASSERT_TRUE(sheet.Create());
    sheet.show();
    // Lets the shown sheet handle its pending events before its picture is taken.
    QApplication::processEvents();
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    // Saving returns false if the picture cannot be written, so a bad output folder fails the
    // test.
    EXPECT_TRUE(sheet.grab().save(dir + QStringLiteral("/tools-page.png")));
}

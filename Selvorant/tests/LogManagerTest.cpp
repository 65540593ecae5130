/*
 * Checks how day files of the engine's log are found, listed, shown and deleted, from the folder
 * functions up to the log manager window. The window tests write real day files into a temporary
 * program folder, then pick a log kind with a shortcut button, which fills the date list and the
 * report. The engine program set while a file is written decides both its folder and the tag
 * inside it, so files must be written under the right program before the window looks for them.
 * Deletion is checked against the files on disk as well as the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include "Selvorant/LogFolders.h"
#include "Selvorant/LogMenagerDlg.h"
#include "common/engine/EngineVariant.h"
#include "common/engine/LogFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShortcutBar.h"
#include "platform/win/FileAttributes.h"

using namespace platform::ui;

namespace {

// A private program folder with day files written by the engine's own writer.
class LogManagerTest : public ::testing::Test {
protected:
    // Points the program folder at the temporary directory before a test body runs, so that
    // GetLogFolder and writeDay meet in the same place and no real logs are touched.
    void SetUp() override { qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_programDir.path())); }
    // The chosen engine program outlives a single test object, so it is put back here for whatever
    // runs next.
    void TearDown() override { SetEngineProgram(EngineProgram::RunNow); }

    // Writes one record per rule name and returns the file's path. The program is switched first
    // because the variant's log folder and the tag written with the records both depend on it, and
    // it is switched back to RunNow before returning.
    QString writeDay(EngineProgram program, const QString& fileName, const QStringList& rules) {
        SetEngineProgram(program);
        const QString folder =
            m_programDir.filePath(QStringLiteral("Log/") + EngineVariantOf(program).logFolder);
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + fileName;
        CLogFile log;
        // modeNoTruncate keeps the content of an existing file, so a second call for the same day
        // adds records instead of replacing them.
        EXPECT_TRUE(
            log.Open(path, CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate));
        for (const QString& rule : rules) {
            STR_ATTACHMENT_PROCES_FAILED_DATA r;
            r.ruleName = rule;
            r.folderPath = QStringLiteral("Personal Folders\\Inbox");
            r.subject = QStringLiteral("Invoice for ") + rule;
            r.time = platform::win::SYSTEMTIME{2011, 2, 2, 1, 14, 7, 9, 0};
            r.targetFolder = QStringLiteral("/home/user/Saved");
            r.originalName = QStringLiteral("invoice.pdf");
            r.newName = QStringLiteral("invoice01.pdf");
            // A rule name ending in Z makes a zipped record: "ZippedZ" gives zipped 1 and the
            // archive name "Invoices", while "A" gives 0 and an empty name.
            r.zipped = rule.endsWith(QLatin1Char('Z')) ? 1 : 0;
            r.zipName = r.zipped ? QStringLiteral("Invoices") : QString();
            EXPECT_EQ(log.AppendRecord(r), 1);
        }
        SetEngineProgram(EngineProgram::RunNow);
        return path;
    }

    static QStringList dates(CLogMenagerDlg& dlg) {
        QStringList texts;
        for (int i = 0; i < dlg.dateList()->GetCount(); ++i) texts << dlg.dateList()->GetLBText(i);
        return texts;
    }
    // Reads the text each cell formats for display, from top to bottom, so tests compare what the
    // user sees rather than the stored values.
    static QStringList column(CLogMenagerDlg& dlg, int c) {
        QStringList texts;
        for (int r = 0; r < dlg.report()->GetRowCount(); ++r)
            texts << dlg.report()->GetRow(r)->GetItem(c)->FormatItem();
        return texts;
    }

    QTemporaryDir m_programDir;
};

}  // namespace

// The date text is the name before the dot, cut after two and after four characters, without
// checking that it is a date. "01022011.dat" becomes 01, 02 and 2011, "notes.txt" becomes no, te
// and s, and a name without a dot leaves all three parts empty.
TEST(LogFolders, DateTextsAndDayFiles) {
    const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("01022011.dat"), QStringLiteral("01\\02\\2011")},
        {QStringLiteral("notes.txt"), QStringLiteral("no\\te\\s")},
        {QStringLiteral("ab.dat"), QStringLiteral("ab\\\\")},
        {QStringLiteral(".x"), QStringLiteral("\\\\")},
        {QStringLiteral("readme"), QStringLiteral("\\\\")},
    };
    for (const auto& [file, text] : names) EXPECT_EQ(LogDateFromFileName(file), text) << qPrintable(file);
    // The kinds run from 1 to 3, so the values just outside, 0 and 4, must give an empty folder.
    EXPECT_TRUE(GetLogFolder(0).isEmpty());
    EXPECT_TRUE(GetLogFolder(4).isEmpty());
    EXPECT_TRUE(GetLogFolder(1).endsWith(QStringLiteral("/Log/Run Now")));
    EXPECT_TRUE(GetLogFolder(2).endsWith(QStringLiteral("/Log/Automatic Process")));
    EXPECT_TRUE(GetLogFolder(3).endsWith(QStringLiteral("/Log/Scheduled Process")));

    QTemporaryDir dir;
    // Opening for writing creates an empty file, which is enough because the lookup below needs it
    // only to exist.
    QFile(dir.filePath(QStringLiteral("01022011.dat"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(GetLogFilePath(dir.path(), QStringLiteral("01\\02\\2011")),
              dir.filePath(QStringLiteral("01022011.dat")));
    // Day and month swapped would need 02012011.dat, which was not created, so the result is empty
    // rather than a path to a missing file.
    EXPECT_TRUE(GetLogFilePath(dir.path(), QStringLiteral("02\\01\\2011")).isEmpty()) << "no such day";
    // A text holding dots and a slash must not lead to a path either.
    EXPECT_TRUE(GetLogFilePath(dir.path(), QStringLiteral("..\\/.\\x")).isEmpty());
}

// The order is that of the text, not of the calendar: 01\02\2011 comes before 02\01\2011 although
// the first of February is the later day. The first entry is selected and its records are loaded
// without a further click.
TEST_F(LogManagerTest, NoDatesUntilAKindIsChosenThenTheDaysSortedAsTextAndTheFirstShown) {
    writeDay(EngineProgram::RunNow, QStringLiteral("02012011.dat"), {QStringLiteral("Second of January")});
    writeDay(EngineProgram::RunNow, QStringLiteral("01022011.dat"),
             {QStringLiteral("First of February"), QStringLiteral("ZippedZ")});
    CLogMenagerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.shownKind(), 0);
    EXPECT_EQ(dlg.dateList()->GetCount(), 0);
    EXPECT_EQ(dlg.report()->GetRowCount(), 0);

    dlg.shortcutBar()->clickButton(0, 0);
    EXPECT_EQ(dlg.shownKind(), LOG_KIND_RUN_NOW);
    EXPECT_EQ(dates(dlg), (QStringList{QStringLiteral("01\\02\\2011"), QStringLiteral("02\\01\\2011")}));
    EXPECT_EQ(dlg.dateList()->GetCurSel(), 0);
    ASSERT_EQ(dlg.report()->GetColumnCount(), 9);
    EXPECT_EQ(dlg.report()->GetColumnName(7), QStringLiteral("Is Zip"));
    EXPECT_EQ(column(dlg, 0), (QStringList{QStringLiteral("First of February"), QStringLiteral("ZippedZ")}));
    // Rows keep the order in which the records were written, so the plain record comes first and
    // the zipped one second, in this column and the next.
    EXPECT_EQ(column(dlg, 7), (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_EQ(column(dlg, 8), (QStringList{QString(), QStringLiteral("Invoices")}));
    EXPECT_FALSE(column(dlg, 3).front().isEmpty()) << "the process time is shown";

    dlg.dateList()->SetCurSel(1);
    // Setting the selection in code sends no notification, so the command a user's choice would
    // cause is dispatched by hand. It is what loads the other day's rows.
    dlg.dispatchCommand(IDC_LOG_DATE, CBN_SELCHANGE);
    EXPECT_EQ(column(dlg, 0), QStringList{QStringLiteral("Second of January")});
}

TEST_F(LogManagerTest, OtherKindsTagsAndNonDateFilesShowNoRows) {
    // A watcher's day file put into the run-now folder carries the other tag.
    const QString watcherFile =
        writeDay(EngineProgram::MailWatcher, QStringLiteral("03032011.dat"), {QStringLiteral("Watched")});
    // So far only the watcher's folder has been made, and QFile::copy does not create missing
    // folders.
    QDir().mkpath(GetLogFolder(LOG_KIND_RUN_NOW));
    ASSERT_TRUE(QFile::copy(watcherFile, GetLogFolder(LOG_KIND_RUN_NOW) + QStringLiteral("/03032011.dat")));
    // The list takes file names as they are, so this one shows up as a date text too, but it has
    // no records to show.
    QFile(GetLogFolder(LOG_KIND_RUN_NOW) + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);

    CLogMenagerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.shortcutBar()->clickButton(0, 0);
    EXPECT_EQ(dates(dlg), (QStringList{QStringLiteral("03\\03\\2011"), QStringLiteral("no\\te\\s")}));
    EXPECT_EQ(dlg.report()->GetRowCount(), 0) << "another kind's tag";
    dlg.dateList()->SetCurSel(1);
    dlg.dispatchCommand(IDC_LOG_DATE, CBN_SELCHANGE);
    EXPECT_EQ(dlg.report()->GetRowCount(), 0) << "a name that is no date";

    // The same records do appear under the automatic kind, where folder and tag agree. This shows
    // that the empty report above came from the tag and not from a damaged file.
    dlg.shortcutBar()->clickButton(0, 1);
    EXPECT_EQ(dlg.shownKind(), LOG_KIND_AUTOMATIC);
    EXPECT_EQ(column(dlg, 0), QStringList{QStringLiteral("Watched")});
    dlg.shortcutBar()->clickButton(0, 2);
    EXPECT_EQ(dlg.dateList()->GetCount(), 0) << "no scheduler log folder";
    EXPECT_EQ(dlg.report()->GetRowCount(), 0);
}

// Whatever the question says, the check is that just the selected day's file goes. The first date
// is preselected, so 01022011.dat is deleted and 02012011.dat stays.
TEST_F(LogManagerTest, DeleteAllRemovesOnlyTheSelectedDayAfterYes) {
    const QString first =
        writeDay(EngineProgram::Scheduler, QStringLiteral("01022011.dat"), {QStringLiteral("A")});
    const QString second =
        writeDay(EngineProgram::Scheduler, QStringLiteral("02012011.dat"), {QStringLiteral("B")});
    CLogMenagerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.dispatchCommand(IDC_LOG_DELETE_ALL);  // no kind, no date: nothing is asked
    dlg.shortcutBar()->clickButton(0, 2);
    {
        // This script lives in its own block so that it is gone before the one that answers Yes is
        // set up.
        ScriptedMessageBoxes boxes({IDNO});
        dlg.dispatchCommand(IDC_LOG_DELETE_ALL);
        ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("Are you sure you want to delete all logs?")});
        EXPECT_TRUE(QFile::exists(first));
        EXPECT_EQ(dlg.report()->GetRowCount(), 1);
    }
    ScriptedMessageBoxes boxes({IDYES});
    dlg.dispatchCommand(IDC_LOG_DELETE_ALL);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(dates(dlg), QStringList{QStringLiteral("02\\01\\2011")});
    // After the deletion no date is selected, so the report stays empty although another day is
    // still listed.
    EXPECT_EQ(dlg.dateList()->GetCurSel(), -1);
    EXPECT_EQ(dlg.report()->GetRowCount(), 0);
}

// The listing goes by the archive attribute. Setting FILE_ATTRIBUTE_NORMAL clears it and hides the
// file, and writing to the file sets it again, so the day returns to the list.
TEST_F(LogManagerTest, AFileWhoseArchiveAttributeWasClearedIsNotListedUntilWrittenAgain) {
    const QString path =
        writeDay(EngineProgram::RunNow, QStringLiteral("01022011.dat"), {QStringLiteral("A")});
    writeDay(EngineProgram::RunNow, QStringLiteral("02012011.dat"), {QStringLiteral("B")});
    ASSERT_TRUE(platform::win::SetFileAttributesW(path, platform::win::FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ListLogDates(GetLogFolder(LOG_KIND_RUN_NOW)), QStringList{QStringLiteral("02\\01\\2011")});
    writeDay(EngineProgram::RunNow, QStringLiteral("01022011.dat"), {QStringLiteral("C")});
    // The extra slashes check that a folder path with trailing separators is accepted. The result
    // is sorted here so that the test does not depend on the order in which the files are found.
    QStringList listed = ListLogDates(GetLogFolder(LOG_KIND_RUN_NOW) + QStringLiteral("//"));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("01\\02\\2011"), QStringLiteral("02\\01\\2011")}));
}

TEST_F(LogManagerTest, ColumnsMoveButAreNeitherSortedNorHidden) {
    writeDay(EngineProgram::RunNow, QStringLiteral("01022011.dat"), {QStringLiteral("A")});
    CLogMenagerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.shortcutBar()->clickButton(0, 0);
    QHeaderView* header = dlg.report()->view()->horizontalHeader();
    EXPECT_TRUE(header->sectionsMovable());
    EXPECT_FALSE(header->sectionsClickable());
    // Moving a section changes its position, not its column number: column 0 now stands at
    // position 3, and the report has to translate between the two.
    header->moveSection(0, 3);
    EXPECT_EQ(dlg.report()->GetColumnAtPosition(3), 0);
}

TEST_F(LogManagerTest, LogManagerWithADaysRecordsRendered) {
    writeDay(EngineProgram::RunNow, QStringLiteral("01022011.dat"),
             {QStringLiteral("Invoices"), QStringLiteral("Scans to archiveZ")});
    writeDay(EngineProgram::RunNow, QStringLiteral("02012011.dat"), {QStringLiteral("Invoices")});
    CLogMenagerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.shortcutBar()->clickButton(0, 0);
    dlg.show();
    // Lets the pending layout and paint events run, so the picture shows the finished window.
    QApplication::processEvents();
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    EXPECT_TRUE(dlg.grab().save(dir + QStringLiteral("/log-manager.png")));
}

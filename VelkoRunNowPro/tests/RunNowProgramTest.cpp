// The real TavrinRunNowPro, started by the main window's launcher with a run hand-over file,
// in a program folder of the test's own: it processes a fixture folder, and it ends when its
// window is closed the way a user closes it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "VelkoRunNowPro/tests/RunNowFixture.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "common/control/SingleInstanceGuard.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ui/Messages.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// A program folder with the run-now program and the archiver of the build, and a rule
// database of its own; the process's program folder points there while it lives.
class ScratchProgramFolder {
public:
    ScratchProgramFolder() : m_built(qEnvironmentVariable("TAVRIN_PROGRAM_DIR")) {
        for (const char* program : {"TavrinRunNowPro", "TavrinZipCompression"})
            QFile::link(m_built + QLatin1Char('/') + QLatin1String(program),
                        m_dir.filePath(QLatin1String(program)));
        CreateRuleTestDatabase(m_dir.path());
        qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
    }
    ~ScratchProgramFolder() { qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_built)); }
    QString path() const { return m_dir.path(); }

private:
    QString m_built;
    QTemporaryDir m_dir;
};

HWND WaitForWindow(const QString& caption) {
    HWND found = 0;
    WaitFor([&] { return (found = FindWindowW(QString(), caption)) != 0; });
    return found;
}

}  // namespace

TEST(RunNowProgram, RunsTheHandedOverRulesAndEndsWhenItsWindowCloses) {
    ScratchProgramFolder folder;
    RunNowStores stores;
    QTemporaryDir target;
    auto rule = SaveRule(QStringLiteral("Invoices"), target.path(),
                         {stores.source(QStringLiteral("Mailbox A\\Inbox"))});
    CRuleDatabase db(folder.path());
    ASSERT_EQ(db.AddRule(*rule), 1);

    bool closed = false;
    Window runNowDialog(QStringLiteral("#32770"), QStringLiteral("Run Now"));
    runNowDialog.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CLOSE) closed = true;
        return 0;
    });
    ST_RUN_OPTIONS options;
    options.ownerWindow = runNowDialog.handle();
    options.ignoreProcessed = 0;
    ASSERT_TRUE(WriteRunHandOverFile(options, {rule->generalPage.ruleId}));

    StartLauncherThread(RunNowLauncher(runNowDialog.handle()));
    const HWND endBox = WaitForWindow(PRODUCT_TITLE);
    ASSERT_NE(endBox, 0);
    EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));
    // Answered until it is gone: a box that is not yet taking input lets a first answer pass.
    ASSERT_TRUE(WaitFor([&] {
        if (!IsWindow(endBox)) return true;
        PostMessageW(endBox, platform::ui::WM_COMMAND, platform::ui::MAKEWPARAM(1, 0), 0);
        return false;
    }));
    const HWND window = FindWindowW(QString(), QStringLiteral("Attachment Processing Progress"));
    ASSERT_NE(window, 0);
    EXPECT_FALSE(closed);
    PostMessageW(window, platform::ui::WM_COMMAND, platform::ui::MAKEWPARAM(2, 0), 0);
    EXPECT_TRUE(WaitFor([&] { return closed; }));

    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("march.pdf"), QStringLiteral("qa.txt")}));
    const HWND archiver = FindWindowW(QString(), CAPTION_ZIP_COMPRESSION);
    EXPECT_NE(archiver, 0);
    PostMessageW(archiver, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([] { return FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0; }));
}

TEST(RunNowProgram, ASecondCopyEndsAtOnceAndLeavesTheHandOverFile) {
    ScratchProgramFolder folder;
    SingleInstanceGuard running(MUTEX_RUN_NOW);
    ASSERT_FALSE(running.IsAlreadyRunning());
    ASSERT_TRUE(WriteRunHandOverFile({}, {1}));
    ASSERT_TRUE(StartSuiteProgram(EXE_RUN_NOW, RUN_NOW_MODE_RUN, true));
    EXPECT_TRUE(QFile::exists(GetHandOverFilePath()));
    EXPECT_EQ(FindWindowW(QString(), CAPTION_ZIP_COMPRESSION), 0);
    QFile::remove(GetHandOverFilePath());
}

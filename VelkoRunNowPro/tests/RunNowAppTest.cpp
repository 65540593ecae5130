// The run-now program's start-up: the mode its command line names, the hand-over file it
// reads once and deletes, the rules it loads from the rule database and the owner it gives
// the window.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "VelkoRunNowPro/VelkoRunNowProApp.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/win/BinaryRecord.h"
#include "platform/win/Window.h"

namespace {

// Records what the modes were asked to do instead of opening windows.
class RecordingApp : public CVelkoRunNowProApp {
public:
    using CVelkoRunNowProApp::CVelkoRunNowProApp;
    // Notes the mode first and reaches the real work only when realRunNow is set. The command-line
    // test leaves it false, so a "Run Now" case checks just the choice of mode and needs neither a
    // hand-over file nor a rule database.
    void RunNow() override {
        modes << QStringLiteral("run");
        if (realRunNow) CVelkoRunNowProApp::RunNow();
    }
    // Calls the base every time, unlike RunNow, so a restore case really reads and deletes the
    // hand-over file; only its window is replaced by a record.
    void RestoreAttachments() override {
        modes << QStringLiteral("restore");
        CVelkoRunNowProApp::RestoreAttachments();
    }
    void UpdateLinks(platform::win::HWND owner) override {
        modes << QStringLiteral("link");
        linkOwner = owner;
    }
    // The rule count is taken at this moment to show that the rules were in place before the
    // window was asked for. It stays -1 if no window was asked for, which keeps that apart from a
    // window with 0 rules.
    void ShowRunNowWindow(platform::win::HWND owner) override {
        windows << owner;
        rulesAtWindow = int(ruleList().size());
    }
    void ShowRestoreWindow(platform::win::HWND owner) override { restoreWindows << owner; }
    QStringList modes;
    QList<platform::win::HWND> windows;
    QList<platform::win::HWND> restoreWindows;
    // -1 means UpdateLinks was not called. 0 cannot mark that, because a link command without a
    // number passes 0 as its owner.
    platform::win::HWND linkOwner = -1;
    int rulesAtWindow = -1;
    bool realRunNow = false;
};

// The file object goes out of scope on return, which flushes and closes the file before the app
// under test opens it. A failed ASSERT_TRUE leaves only this helper, so the calling test carries
// on.
void WriteHandOver(const QByteArray& bytes) {
    QFile f(GetHandOverFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds the file from bare integers, so a test can write a count that disagrees with the ids
// after it, or stop inside the header.
QByteArray Ints(std::initializer_list<std::int32_t> values) {
    platform::win::BinaryWriter w;
    for (std::int32_t v : values) w.writeI32(v);
    return w.data();
}

// A program folder with a rule database holding one rule over one source folder.
struct ProgramFolder {
    // The database has to exist before AddRule can store into it, and the id is read from the rule
    // only after AddRule has run. EXPECT_EQ is used because the ASSERT macros return from the
    // function, which a constructor does not allow.
    ProgramFolder() {
        CreateRuleTestDatabase(dir.path());
        ST_RULE_INFO rule;
        rule.generalPage.ruleName = QStringLiteral("Invoices");
        ST_SELECTED_STORE_PATH_DEAILS source;
        source.SetFolderPath(QStringLiteral("Mailbox A\\Inbox"));
        source.SetStoreEntryID(QStringLiteral("S1"));
        source.SetFolderEntryID(QStringLiteral("F1"));
        rule.sourceFolders.push_back(source);
        CRuleDatabase db(dir.path());
        EXPECT_EQ(db.AddRule(rule), 1);
        ruleId = rule.generalPage.ruleId;
    }
    QTemporaryDir dir;
    std::int32_t ruleId = 0;
};

}  // namespace

TEST(RunNowApp, TheModeWordChoosesTheJobExactly) {
    struct Case {
        const char* commandLine;
        const char* mode;  // "" for none
        platform::win::HWND linkOwner;
    };
    // Spaces around the mode are dropped, but its letter case and inner spacing must match: "Run
    // Now" with two spaces chooses nothing. Unquoted, Run and Now are separate words after an
    // unquoted program path and also choose nothing. For a link, the digits after the quote are
    // the owner: 1311 gives 1311, 12ab stops at 12, and no digits give 0.
    const Case cases[] = {
        {R"("/p/TavrinRunNowPro" Run Now)", "run", -1},
        {"\"/p/TavrinRunNowPro\"    Run Now   ", "run", -1},
        {R"("/p/TavrinRunNowPro" run now)", "", -1},
        {R"("/p/TavrinRunNowPro" Run  Now)", "", -1},
        {"/p/TavrinRunNowPro Run Now", "", -1},
        {R"(/p/TavrinRunNowPro "Run Now")", "run", -1},
        {R"("/p/TavrinRunNowPro" Restore_Attachment)", "restore", -1},
        {R"("/p/TavrinRunNowPro" Update Link"1311)", "link", 1311},
        {R"("/p/TavrinRunNowPro" Update Link")", "link", 0},
        {R"("/p/TavrinRunNowPro" Update Link)", "link", 0},
        {R"("/p/TavrinRunNowPro" Update Link"12ab)", "link", 12},
        {R"("/p/TavrinRunNowPro" Scan)", "", -1},
        {R"("/p/TavrinRunNowPro")", "", -1},
    };
    // Each command line gets a fresh app, so recorded modes do not add up. InitInstance is
    // expected to return false even when a mode was chosen and run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        RecordingApp app;
        EXPECT_FALSE(app.InitInstance(QString::fromUtf8(c.commandLine)));
        EXPECT_EQ(app.modes, *c.mode ? QStringList{QString::fromLatin1(c.mode)} : QStringList());
        EXPECT_EQ(app.linkOwner, c.linkOwner);
    }
}

// The fifth integer is the id count and the ids follow it. With a count of 2 and the ids known and
// 4711, two rules are loaded: the first has its one source folder, the unknown one has none but
// keeps its place. A count of 3 with only two ids likewise gives 1, 1 and 0 folders. A count of
// zero or below, or a file that ends inside the header, opens no window.
TEST(RunNowApp, TheRunLayoutLoadsEveryIdItHoldsAndIsDeletedAfterReading) {
    ProgramFolder folder;
    const std::int32_t known = folder.ruleId;
    struct Case {
        const char* name;
        QByteArray file;
        int windows;
        std::vector<int> sourceFolders;  // per loaded rule
    };
    const Case cases[] = {
        {"no ids", Ints({0, 0, 1, 0, 0}), 0, {}},
        {"a negative count", Ints({0, 0, 1, 0, -2, known}), 0, {}},
        {"one known id", Ints({0, 0, 1, 0, 1, known}), 1, {1}},
        {"a known and an unknown id", Ints({0, 0, 1, 0, 2, known, 4711}), 1, {1, 0}},
        {"a count of 3 with two ids", Ints({0, 0, 1, 0, 3, known, known}), 1, {1, 1, 0}},
        {"a file shorter than its header", Ints({0, 2}), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHandOver(c.file);
        RecordingApp app(folder.dir.path());
        app.realRunNow = true;
        app.InitInstance(QStringLiteral("\"/p/TavrinRunNowPro\" Run Now"));
        // Checked for every case, so even a file too short to use is gone after one start and
        // cannot be picked up by the next.
        EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));
        EXPECT_FALSE(app.ruleStoreOpen());
        EXPECT_EQ(app.windows.size(), c.windows);
        // Must be an ASSERT, since the loop below indexes the loaded rules by the expected count.
        ASSERT_EQ(app.ruleList().size(), c.sourceFolders.size());
        for (size_t i = 0; i < c.sourceFolders.size(); ++i)
            EXPECT_EQ(int(app.ruleList()[i]->sourceFolders.size()), c.sourceFolders[i]);
    }
}

// Two ids are handed over, yet the window sees 0 rules, not two empty ones. That differs from an
// unknown id in an existing database, which still loads as a rule without folders. The expected 0
// also shows that the window was reached, as the untouched value is -1.
TEST(RunNowApp, WithoutARuleDatabaseTheWindowStillOpensWithNoRule) {
    QTemporaryDir empty;
    WriteHandOver(BuildRunHandOver({}, {1, 2}));
    RecordingApp app(empty.path());
    app.realRunNow = true;
    app.InitInstance(QStringLiteral("\"/p/TavrinRunNowPro\" Run Now"));
    EXPECT_EQ(app.windows.size(), 1);
    EXPECT_EQ(app.rulesAtWindow, 0);
}

TEST(RunNowApp, WithoutAHandOverFileNothingOpens) {
    // The hand-over path is shared by all tests, so a file left by another one would make this
    // test open a window.
    QFile::remove(GetHandOverFilePath());
    RecordingApp app;
    app.realRunNow = true;
    app.InitInstance(QStringLiteral("\"/p/TavrinRunNowPro\" Run Now"));
    EXPECT_TRUE(app.windows.isEmpty());
    app.InitInstance(QStringLiteral("\"/p/TavrinRunNowPro\" Restore_Attachment"));
    EXPECT_TRUE(app.restoreList().empty());
}

TEST(RunNowApp, TheOwnerIsTheHandOverWindowOnlyWhenItIsAWindow) {
    ProgramFolder folder;
    platform::win::Window owner(QStringLiteral("#32770"), QStringLiteral("Run Now"));
    // Three owners are tried: a real window, a number 977 above it that should name none, and 0.
    // Only the first is passed on; the other two become 0 and the window still opens exactly once.
    for (platform::win::HWND handle : {owner.handle(), owner.handle() + 977, 0}) {
        SCOPED_TRACE(handle);
        ST_RUN_OPTIONS options;
        options.ownerWindow = handle;
        WriteHandOver(BuildRunHandOver(options, {folder.ruleId}));
        RecordingApp app(folder.dir.path());
        app.realRunNow = true;
        app.InitInstance(QStringLiteral("\"/p/TavrinRunNowPro\" Run Now"));
        EXPECT_EQ(app.windows, QList<platform::win::HWND>{handle == owner.handle() ? handle : 0});
    }
}

TEST(RunNowApp, TheRestoreLayoutListsItsFoldersInFileOrder) {
    ST_RESTORE_HANDOVER_HEADER header;
    header.restoreKind = RESTORE_FROM_SHORTCUTS;
    header.ownerWindow = 4242;
    // The first folder's identifiers carry trailing spaces on purpose: "S1  " and "F1 " must come
    // back as "S1" and "F1".
    WriteHandOver(BuildRestoreHandOver(
        header, {{QStringLiteral("S1  "), QStringLiteral("F1 "), QStringLiteral("A\\Inbox")},
                 {QStringLiteral("S2"), QStringLiteral("F2"), QStringLiteral("B\\Sent")}}));
    RecordingApp app;
    app.InitInstance(QStringLiteral("\"/p/TavrinRunNowPro\" Restore_Attachment"));
    EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));
    EXPECT_EQ(app.restoreHeader().restoreKind, RESTORE_FROM_SHORTCUTS);
    // The header keeps the owner as it was read, 4242. The check that it names a window affects
    // only what ShowRestoreWindow is given, which is 0 here.
    EXPECT_EQ(app.restoreHeader().ownerWindow, 4242);
    ASSERT_EQ(app.restoreList().size(), 2u);
    const ST_SELECTED_STORE_PATH_DEAILS& first = app.restoreList()[0];
    EXPECT_EQ(first.folderPath, QStringLiteral("A\\Inbox"));
    EXPECT_EQ(first.storeEntryId, QStringLiteral("S1"));
    EXPECT_EQ(first.folderEntryId, QStringLiteral("F1"));
    EXPECT_TRUE(first.storeStamp.isEmpty());
    EXPECT_EQ(app.restoreList()[1].folderPath, QStringLiteral("B\\Sent"));
    EXPECT_EQ(app.restoreWindows, QList<platform::win::HWND>{0}) << "4242 names no window";

    // Three zero integers give no folders. Unlike the run mode without a database, an empty
    // restore list opens no window, but the file is still deleted.
    WriteHandOver(Ints({0, 0, 0}));
    RecordingApp none;
    none.InitInstance(QStringLiteral("\"/p/TavrinRunNowPro\" Restore_Attachment"));
    EXPECT_TRUE(none.restoreList().empty());
    EXPECT_TRUE(none.restoreWindows.isEmpty());
    EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));
}

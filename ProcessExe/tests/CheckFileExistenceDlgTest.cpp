// The missing-file question: its text, the three ways out and the file-open dialog behind OK.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <functional>

#include "ProcessExe/CheckFileExistenceDlg.h"
#include "common/control/ControlProtocol.h"
#include "platform/ui/Shell.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {

// One way out of the dialog: act plays the user while DoModal runs, and the fields after it are
// what must hold once DoModal has returned.
struct ExitCase {
    const char* name;
    // Handed to the scripted shell as the results of the file-open dialogs; an empty string stands
    // for a cancelled one.
    std::vector<QString> fileOpenAnswers;
    std::function<void(CCheckFileExistenceDlg&)> act;
    int endCode;
    // Cancel and No to all both end with IDCANCEL, so the choice is what tells a caller whether to
    // skip one file or all of them.
    std::int32_t choice;
    QString path;  // afterwards
    QString fileName;
    int fileOpenDialogs;
};

// Lets the test framework print a case by its name, as the struct has no printed form of its own.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class CheckFileExistenceDlgTest : public ::testing::TestWithParam<ExitCase> {};

const QString kMissing = QStringLiteral("/home/dana/Attachments/report.pdf");

// The scripted shell and the scripted modal run take the place of the user: the first answers the
// file-open dialog, the second calls act with the dialog that DoModal has just opened. The path is
// set beforehand, so a way out that locates nothing must leave it at kMissing with an empty file
// name.
TEST_P(CheckFileExistenceDlgTest, EndsWithTheChoiceOfItsWayOut) {
    const ExitCase& c = GetParam();
    ScriptedShell shell(c.fileOpenAnswers);
    CCheckFileExistenceDlg dlg;
    dlg.path = kMissing;
    ScriptedModalRuns runs({[&](Dialog& d) { c.act(static_cast<CCheckFileExistenceDlg&>(d)); }});
    EXPECT_EQ(dlg.DoModal(), c.endCode);
    // One template in the list proves that act ran once and that no further modal dialog was
    // opened.
    EXPECT_EQ(runs.templates(), std::vector<int>({IDD_CHECK_FILE_EXISTENCE}));
    EXPECT_EQ(dlg.choice, c.choice);
    EXPECT_EQ(dlg.path, c.path);
    EXPECT_EQ(dlg.fileName, c.fileName);
    ASSERT_EQ(int(shell.calls().size()), c.fileOpenDialogs);
    for (const Shell::Call& call : shell.calls()) {
        EXPECT_EQ(call.kind, Shell::Kind::OpenFile);
        // Four parts mean three separators. The last part, all files, is what lets a user pick a
        // file of an unlisted type such as the one in kChosen.
        EXPECT_EQ(call.filter.split(QStringLiteral(";;")).size(), 4);
        EXPECT_TRUE(call.filter.endsWith(QStringLiteral("All Files (*.*)")));
    }
}

// Two dots in the name show that the file name is everything after the last slash,
// report.final.any, and is not cut at a dot.
const QString kChosen = QStringLiteral("/srv/files/report.final.any");

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckFileExistenceDlgTest,
    ::testing::Values(ExitCase{"OkWithAFileOfAnyType",
                               {kChosen},
                               [](CCheckFileExistenceDlg& d) { d.dispatchCommand(IDOK); },
                               IDOK,
                               MISSING_FILE_LOCATED,
                               kChosen,
                               QStringLiteral("report.final.any"),
                               1},
                      ExitCase{"OkThenFileOpenCancelledStaysOpen",
                               {QString()},
                               [](CCheckFileExistenceDlg& d) {
                                   // A marker set by the test: if it is still 7 after the
                                   // cancelled file-open dialog, OK has not written to the choice
                                   // at all. With 0 a needless reset would go unnoticed.
                                   d.choice = 7;
                                   d.dispatchCommand(IDOK);
                                   EXPECT_FALSE(d.ended());
                                   EXPECT_EQ(d.choice, 7);
                                   d.choice = 0;
                                   // The dialog is still open here, so the script has to end it by
                                   // another button for DoModal to return. The case therefore
                                   // expects the outcome of No to all, together with one file-open
                                   // dialog.
                                   d.dispatchCommand(IDC_NO_TO_ALL);
                               },
                               IDCANCEL,
                               MISSING_FILE_SKIP_ALL,
                               kMissing,
                               QString(),
                               1},
                      ExitCase{"Cancel",
                               {},
                               [](CCheckFileExistenceDlg& d) { d.dispatchCommand(IDCANCEL); },
                               IDCANCEL,
                               MISSING_FILE_SKIP,
                               kMissing,
                               QString(),
                               0},
                      ExitCase{"EscapeKey",
                               {},
                               [](CCheckFileExistenceDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                               IDCANCEL,
                               MISSING_FILE_SKIP,
                               kMissing,
                               QString(),
                               0},
                      ExitCase{"CloseBox",
                               {},
                               [](CCheckFileExistenceDlg& d) {
                                   // Sent, not posted, so the close is handled before act returns;
                                   // it must give the same result as the Cancel button.
                                   platform::win::SendMessageW(d.GetSafeHwnd(), platform::win::WM_CLOSE, 0,
                                                               0);
                               },
                               IDCANCEL,
                               MISSING_FILE_SKIP,
                               kMissing,
                               QString(),
                               0},
                      ExitCase{"NoToAll",
                               {},
                               [](CCheckFileExistenceDlg& d) { d.dispatchCommand(IDC_NO_TO_ALL); },
                               IDCANCEL,
                               MISSING_FILE_SKIP_ALL,
                               kMissing,
                               QString(),
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

// Creates the dialog without a modal run, once with a path and once with an empty one, which must
// still give the full sentence with nothing between the quotes.
TEST(CheckFileExistenceDlg, NamesThePathInItsQuestion) {
    for (const QString& path : {kMissing, QString()}) {
        CCheckFileExistenceDlg dlg;
        dlg.path = path;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.GetWindowText(), PRODUCT_TITLE);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_FILE_MISSING_TEXT),
                  QStringLiteral("File \"") + path +
                      QStringLiteral("\" not exist. Do you want to locate this file."));
        // The text is checked for both paths, but only the one with a real path is drawn and saved
        // as a picture.
        if (path.isEmpty()) continue;
        dlg.show();
        // Lets the pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        const QString folder = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
        // Saving an image does not create its folder, so the folder has to be there first.
        QDir().mkpath(folder);
        EXPECT_TRUE(dlg.grab().toImage().save(folder + QStringLiteral("/processexe-missing-file.png")));
    }
}

}  // namespace

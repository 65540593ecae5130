// The About box and the stop confirmation, driven as a user does and drawn to PNG files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "common/windows/AboutDlg.h"
#include "common/windows/ConformationDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;

namespace {

// Shows the dialog and lets pending events run, so that layout and painting are done before the
// picture is taken. A failed save is recorded as a test failure but leaves only this helper; the
// calling test goes on.
void render(Dialog& dlg, const QString& name) {
    dlg.show();
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    ASSERT_TRUE(dlg.grab().toImage().save(dir + QLatin1Char('/') + name));
}

}  // namespace

TEST(SmallDialogs, ConfirmationEndsWithYesOnlyForYes) {
    applyVisualManagerLook();
    enum Action { ClickYes, ClickNo, PressEnter, PressEscape, CloseBox };
    struct Case {
        Action action;
        int expected;
    };
    // DoModal returns 1 (IDOK) for Yes and 2 (IDCANCEL) for No. Enter counts as Yes, while Escape
    // and the close box count as No.
    const Case cases[] = {{ClickYes, 1}, {ClickNo, 2}, {PressEnter, 1}, {PressEscape, 2}, {CloseBox, 2}};
    for (const Case& c : cases) {
        // The cases have no names, so a failure is labelled with the action's number; 3 stands for
        // PressEscape.
        SCOPED_TRACE(int(c.action));
        // The script must be in place before DoModal, which runs it on the open dialog. It
        // captures the case by reference, which holds because the run ends within the same loop
        // pass.
        ScriptedModalRuns runs({[&](Dialog& dlg) {
            if (c.action == ClickYes) render(dlg, QStringLiteral("confirmation.png"));
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Tavrin for Attachment Management"));
            EXPECT_EQ(dlg.GetDlgItemText(IDOK), QStringLiteral("Yes"));
            EXPECT_EQ(dlg.GetDlgItemText(IDCANCEL), QStringLiteral("No"));
            switch (c.action) {
                case ClickYes:
                    QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
                    break;
                case ClickNo:
                    QTest::mouseClick(dlg.GetDlgItem(IDCANCEL), Qt::LeftButton);
                    break;
                case PressEnter:
                    QTest::keyClick(&dlg, Qt::Key_Return);
                    break;
                case PressEscape:
                    QTest::keyClick(&dlg, Qt::Key_Escape);
                    break;
                case CloseBox:
                    // The close message is posted and not sent, so the events have to be processed
                    // before the dialog can react to it.
                    platform::win::PostMessageW(dlg.GetSafeHwnd(), WM_CLOSE, 0, 0);
                    QCoreApplication::processEvents();
                    break;
            }
        }});
        CConformationDlg dlg;
        EXPECT_EQ(dlg.DoModal(), c.expected);
        // The one recorded entry shows that a single modal dialog ran, from template 141.
        EXPECT_EQ(runs.templates(), std::vector<int>{141});
    }
}

TEST(SmallDialogs, AboutBoxNamesTheProgramAndEndsWithOk) {
    applyVisualManagerLook();
    // Supplies a plain coloured square as icon 128, so the picture control has something to show
    // and the check for a non-null pixmap can pass.
    Resources::registerIcon(128, [](int size) {
        QPixmap pm(size, size);
        pm.fill(QColor(40, 110, 190));
        return pm;
    });
    ScriptedModalRuns runs({[](Dialog& dlg) {
        render(dlg, QStringLiteral("about.png"));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About OrbanelScheduler"));
        EXPECT_EQ(dlg.GetDlgItemText(1101), QStringLiteral("OrbanelScheduler Version 1.0"));
        EXPECT_FALSE(dlg.item<QLabel>(1100)->pixmap().isNull());
        // Enter ends the modal run; without a closing action in the script nothing here would
        // dismiss the box.
        QTest::keyClick(&dlg, Qt::Key_Return);
    }});
    CAboutDlg dlg(QStringLiteral("OrbanelScheduler"));
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

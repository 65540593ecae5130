// The watcher's hidden dialog: found by its caption, never shown, and drawn for a look.
#include <QDir>
#include <QImage>

#include "ProcessExe/tests/WatcherFixture.h"
#include "common/control/ControlProtocol.h"
#include "platform/win/Window.h"

using namespace watchertest;
namespace win = platform::win;

namespace {

using ProcessExeDlg = WatcherTest;

TEST_F(ProcessExeDlg, IsFoundByItsCaptionAndNeverShown) {
    RunWatcher([&](CProcessExeApp&, CProcessExeDlg& dlg) {
        EXPECT_EQ(dlg.GetWindowText(), CAPTION_MAIL_WATCHER);
        EXPECT_EQ(win::FindWindowW(QString(), CAPTION_MAIL_WATCHER), dlg.GetSafeHwnd());
        // The window call on the handle and the dialog's own show() are both tried, since either
        // route could reveal the window, and both ways of asking must still report it hidden.
        win::ShowWindow(dlg.GetSafeHwnd(), 5);
        dlg.show();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(win::IsWindowVisible(dlg.GetSafeHwnd()));

        // Saving an image does not create missing directories, so the folder is made first; grab()
        // can draw a widget that is not on screen.
        const QString folder = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
        QDir().mkpath(folder);
        EXPECT_TRUE(dlg.grab().toImage().save(folder + QStringLiteral("/processexe-hidden-dialog.png")));
    });
}

}  // namespace

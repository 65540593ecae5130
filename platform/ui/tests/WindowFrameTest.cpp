// The frame of a kit dialog: its size hook, its own system menu, and message boxes that other
// threads and programs find by caption and answer with a button's id.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {

// Records what the frame reports, and adds an entry with command 16 to the system menu, after a
// separator.
class FramedDialog : public Dialog {
public:
    FramedDialog() {
        AppendSystemMenuSeparator();
        AppendSystemMenu(16, QStringLiteral("&About..."));
    }
    void OnSize(unsigned type, int cx, int cy) override { sizes.push_back({type, QSize(cx, cy)}); }
    // Records the command first and then hands it to the base class, whose own handling must still
    // take place.
    void OnSysCommand(unsigned command) override {
        commands.push_back(command);
        Dialog::OnSysCommand(command);
    }
    std::vector<std::pair<unsigned, QSize>> sizes;
    std::vector<unsigned> commands;
};

}  // namespace

TEST(WindowFrame, OnSizeGetsTheClientAreaAfterEveryResize) {
    FramedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    dlg.resize(600, 400);
    QCoreApplication::processEvents();
    // Showing and resizing may each report a size, so the last record is the one that counts.
    // resize() sets the size without the frame, hence exactly 600 by 400.
    ASSERT_FALSE(dlg.sizes.empty());
    EXPECT_EQ(dlg.sizes.back().first, SIZE_RESTORED);
    EXPECT_EQ(dlg.sizes.back().second, QSize(600, 400));
}

TEST(WindowFrame, AltSpaceOpensTheOwnSystemMenuWhoseEntriesRunOnSysCommand) {
    FramedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = dlg.GetSystemMenu();
    EXPECT_TRUE(menu->isVisible());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Close"), QStringLiteral("&About...")}));

    // The added entry is the last action and "Close" the first. Close is triggered at the end of
    // the test because it ends the dialog.
    menu->actions().back()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.commands, std::vector<unsigned>{16});
    EXPECT_FALSE(dlg.ended());

    // Close ends the dialog the way the close box does; WM_SYSCOMMAND from the window layer too.
    platform::win::SendMessageW(dlg.GetSafeHwnd(), WM_SYSCOMMAND, 16, 0);
    EXPECT_EQ(dlg.commands, (std::vector<unsigned>{16, 16}));
    menu->actions().front()->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.ended());
    EXPECT_EQ(dlg.endCode(), IDCANCEL);
}

TEST(WindowFrame, AMessageBoxIsFoundByItsCaptionAndAnsweredByAButtonId) {
    const QString caption = QStringLiteral("Frame test box");
    struct Case {
        unsigned style;
        unsigned message;
        int id;
        int expected;
    };
    // WM_COMMAND answers with the given button. WM_CLOSE carries no button, so its id is 0 and the
    // box has to answer IDCANCEL.
    const Case cases[] = {
        {MB_YESNO, WM_COMMAND, IDNO, IDNO},
        {MB_YESNO, WM_COMMAND, IDYES, IDYES},
        {MB_OK | MB_ICONEXCLAMATION, WM_COMMAND, IDOK, IDOK},
        {MB_OKCANCEL, WM_CLOSE, 0, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        platform::win::HWND seen = 0;
        // Another thread answers, as another program would.
        std::thread answerer([&] {
            for (int i = 0; i < 500 && seen == 0; ++i) {
                seen = platform::win::FindWindowW(QString(), caption);
                if (seen == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The low word holds the button's id; the high word 0 stands for a click.
            platform::win::PostMessageW(seen, c.message, MAKEWPARAM(c.id, 0), 0);
        });
        const int answer = MessageBox(nullptr, QStringLiteral("Go on?"), caption, c.style);
        // Joined before seen is read, so the two threads do not touch it at the same time.
        answerer.join();
        EXPECT_NE(seen, 0);
        EXPECT_EQ(answer, c.expected);
        // The box must be gone, or the next case would find this one by the same caption.
        EXPECT_EQ(platform::win::FindWindowW(QString(), caption), 0);
    }
}

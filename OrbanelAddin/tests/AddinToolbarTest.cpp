/*
 * Connects the add-in to a mail client object inside the test process and checks the toolbar
 * buttons, the menu items, the event connections and the programs that get started. Tests write
 * their entries before connecting, since the buttons and command-line starts come from the
 * connection itself. Started programs are seen through the lines the fixture waits for, each
 * holding a name, a bar and the parameters. Some tests make the client refuse a connection or its
 * end to check the clean-up, and the last one runs the real client program.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include "AddinFixture.h"
#include "platform/com/InprocServer.h"
#include "platform/outlook/AddinInterface.h"
#include "platform/outlook/host/MailClient.h"

using namespace platform::com;
using platform::outlook::MailClient;
using platform::outlook::MailClientOptions;

namespace {

// Index 4 is the fifth menu. With fewer menus, or a fifth one that opens no popup, the list is
// empty, so callers can compare sizes without a null check.
QList<QAction*> toolsMenu(const MailClient& client) {
    const QList<QAction*> menus = client.menuActions();
    return menus.size() >= 5 && menus[4]->menu() ? menus[4]->menu()->actions() : QList<QAction*>();
}

// Returns everything in the fifth menu, unfiltered. The counts in the tests therefore hold only
// while the client puts no items of its own there.
QList<QAction*> addinItems(const MailClient& client) {
    QList<QAction*> items = toolsMenu(client);
    return items;
}

QStringList texts(const QList<QAction*>& actions) {
    QStringList t;
    for (QAction* a : actions) t << a->text();
    return t;
}

}  // namespace

TEST(AddinToolbar, ThreeEntriesGiveButtonsAndMenuItemsInTheirOrder) {
    AddinFixture fixture;
    fixture.writeEntries({fixture.entry("A"), fixture.entry("B"), fixture.entry("C")});
    MailClient client;
    client.connectAddins();
    // The filter keeps every matching line, so equality with a one-line list also proves that the
    // add-in was connected only once.
    ASSERT_EQ(client.callLog().filter(QStringLiteral("OnConnection")),
              QStringList{QStringLiteral("OnConnection: S_OK")});

    ASSERT_EQ(client.toolbars().size(), 1);
    QToolBar* bar = client.toolbars().front();
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Orbanel Plugin"));
    EXPECT_FALSE(bar->isHidden());
    const QList<QAction*> buttons = bar->actions();
    const QList<QAction*> items = addinItems(client);
    ASSERT_EQ(buttons.size(), 3);
    ASSERT_EQ(items.size(), 3);
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // One index reads both the button and the menu item, so the loop checks that both follow the
    // order of the entries.
    for (int i = 0; i < 3; ++i) {
        const QString exe = fixture.folder.filePath(names[i]);
        EXPECT_EQ(buttons[i]->text(), names[i] + QStringLiteral(" caption"));
        EXPECT_EQ(buttons[i]->toolTip(), names[i] + QStringLiteral(" tip"));
        EXPECT_EQ(buttons[i]->data().toString(), exe);
        EXPECT_FALSE(buttons[i]->icon().isNull()) << "the face pasted from the clipboard";
        auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(buttons[i]));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        EXPECT_TRUE(buttons[i]->isVisible() && buttons[i]->isEnabled());
        EXPECT_EQ(items[i]->text(), names[i] + QStringLiteral(" caption"));
        EXPECT_EQ(items[i]->data().toString(), exe);
        EXPECT_FALSE(items[i]->icon().isNull());
    }
    // Each of the three entries has one connection for its button and one for its menu item: 3 * 2
    // = 6.
    EXPECT_EQ(client.openConnections(), 6);
    EXPECT_TRUE(
        client.callLog().contains(QStringLiteral("CommandBars.Add(\"Orbanel Plugin\", 1, <omitted>, True)")));

    // The first two buttons start their entries' programs, without parameters; the third
    // button and the menu items start nothing.
    buttons[2]->trigger();
    for (QAction* item : items) item->trigger();
    buttons[0]->trigger();
    buttons[1]->trigger();
    buttons[0]->trigger();
    // The clicks were A, B, A, yet A, A, B is expected: the programs are separate processes that
    // may write in any order, so the list is compared in sorted form.
    EXPECT_EQ(fixture.waitForStarts(3),
              (QStringList{QStringLiteral("A|"), QStringLiteral("A|"), QStringLiteral("B|")}));

    client.disconnectAddins();
    EXPECT_EQ(client.openConnections(), 0);
    EXPECT_TRUE(client.callLog().contains(QStringLiteral("OnDisconnection: S_OK")));
}

// The name becomes the test's suffix and is also what PrintTo shows in place of the raw bytes of
// the struct.
struct IncompleteCase {
    const char* name;
    ButtonEntry entry;
    friend void PrintTo(const IncompleteCase& c, std::ostream* os) { *os << c.name; }
};

class AddinIncompleteEntry : public ::testing::TestWithParam<IncompleteCase> {};

// The incomplete entry is written first. If it used up a number, the only button would not be
// linked to A's program and the click would not log A.
TEST_P(AddinIncompleteEntry, TakesNoButtonNumber) {
    AddinFixture fixture;
    fixture.writeEntries({GetParam().entry, fixture.entry("A")});
    MailClient client;
    client.connectAddins();
    ASSERT_EQ(client.toolbars().size(), 1);
    const QList<QAction*> buttons = client.toolbars().front()->actions();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("A caption"));
    buttons[0]->trigger();  // button 1 is the next complete entry's
    EXPECT_EQ(fixture.waitForStarts(1), QStringList{QStringLiteral("A|")});
}

// One case has an empty tool tip, the other a caption of 300 characters; each is otherwise filled
// in, so only that field can cause the refusal. The names become part of the test names and must
// stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Entries, AddinIncompleteEntry,
    ::testing::Values(IncompleteCase{"NoToolTip", {"X", "X caption", "", "/bin/true", std::nullopt}},
                      IncompleteCase{"Caption300",
                                     {"X", QByteArray(300, 'c'), "X tip", "/bin/true", std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the 21 entries only the 2nd and the 21st carry a command line, one inside and one beyond the
// 20 buttons the toolbar takes.
TEST(AddinToolbar, CommandLineEntriesStartAtEveryConnectionAlsoPastTheTwentiethButton) {
    AddinFixture fixture;
    std::vector<ButtonEntry> entries;
    for (int i = 1; i <= 21; ++i) {
        // Padding to two digits, as in P02, keeps the names in number order when sorted as text;
        // P2 would come after P10.
        const QByteArray name = "P" + QByteArray::number(i).rightJustified(2, '0');
        entries.push_back(
            fixture.entry(name, i == 2 || i == 21 ? std::optional<QByteArray>("run " + name) : std::nullopt));
    }
    fixture.writeEntries(entries);
    MailClient client;
    client.connectAddins();
    EXPECT_EQ(fixture.waitForStarts(2),
              (QStringList{QStringLiteral("P02|run P02"), QStringLiteral("P21|run P21")}));
    ASSERT_EQ(client.toolbars().size(), 1);
    // The 21st entry gets no button, although its program was started above.
    EXPECT_EQ(client.toolbars().front()->actions().size(), 20);

    // Connecting again adds a second toolbar and starts the command lines again.
    DispatchRef second;
    ASSERT_TRUE(CreateDispatch(QStringLiteral("OrbanelAddin.MyCtrl"), second));
    ASSERT_TRUE(client.connectAddin(second));
    // The log keeps the earlier lines: two starts from the first connection and two from this one
    // make four.
    EXPECT_EQ(fixture.waitForStarts(4).size(), 4);
    ASSERT_EQ(client.toolbars().size(), 2);
    EXPECT_EQ(client.toolbars()[1]->windowTitle(), QStringLiteral("Orbanel Plugin"));
    // Both connections add to the same menu, 20 items each, while each has its own toolbar.
    EXPECT_EQ(addinItems(client).size(), 40);
}

TEST(AddinToolbar, WithoutTheEntriesKeyTheToolbarStaysEmptyAndHiddenAndTheFaceIsOnTheClipboard) {
    AddinFixture fixture;
    // Cleared first, so that the picture found at the end must come from this connection and not
    // from an earlier test.
    QApplication::clipboard()->clear();
    MailClient client;
    client.connectAddins();
    EXPECT_EQ(client.callLog().filter(QStringLiteral("OnConnection")),
              QStringList{QStringLiteral("OnConnection: S_OK")});
    ASSERT_EQ(client.toolbars().size(), 1);
    EXPECT_TRUE(client.toolbars().front()->actions().isEmpty());
    EXPECT_TRUE(client.toolbars().front()->isHidden());
    const QImage face = QApplication::clipboard()->image();
    // The picture is put on the clipboard even though there is no button to paste it on.
    EXPECT_EQ(face.size(), QSize(23, 23));
}

TEST(AddinToolbar, AFifthMenuThatIsNoPopupGetsNoItems) {
    AddinFixture fixture;
    fixture.writeEntries({fixture.entry("A"), fixture.entry("B")});
    MailClientOptions options;
    options.fifthMenuIsPopup = false;
    MailClient client(options);
    client.connectAddins();
    ASSERT_EQ(client.toolbars().size(), 1);
    EXPECT_EQ(client.toolbars().front()->actions().size(), 2);
    // Looks through every menu that has a popup and not just the fifth, so items that landed in
    // the wrong menu would be found.
    for (QAction* menu : client.menuActions()) {
        if (menu->menu()) {
            EXPECT_EQ(texts(menu->menu()->actions()).filter(QStringLiteral("caption")), QStringList());
        }
    }
    // Only the two buttons are connected, as there are no menu items.
    EXPECT_EQ(client.openConnections(), 2);
}

TEST(AddinToolbar, WithoutAnExplorerNothingIsBuiltOrStarted) {
    AddinFixture fixture;
    // The entry has a command line, so the test also shows that starting programs depends on the
    // explorer.
    fixture.writeEntries({fixture.entry("A", QByteArray("now"))});
    MailClientOptions options;
    options.withExplorer = false;
    MailClient client(options);
    client.connectAddins();
    // The whole log is compared: the connection succeeds, and no call such as CommandBars.Add
    // stands beside it.
    EXPECT_EQ(client.callLog(), QStringList{QStringLiteral("OnConnection: S_OK")});
    EXPECT_TRUE(client.toolbars().isEmpty());
    EXPECT_TRUE(fixture.waitForStarts(1, 300).isEmpty());
}

TEST(AddinToolbar, ARefusedConnectionPartWayEndsThoseMadeBefore) {
    AddinFixture fixture;
    fixture.writeEntries({fixture.entry("A"), fixture.entry("B")});
    MailClientOptions options;
    options.refuseAdvise = 3;  // A's button, A's item, then B's button is refused
    MailClient client(options);
    client.connectAddins();
    EXPECT_TRUE(client.callLog().contains(QStringLiteral("OnConnection: 0x80040201")));
    // The two connections made before the refusal have been ended again, though the toolbar and
    // its buttons remain.
    EXPECT_EQ(client.openConnections(), 0);
    ASSERT_EQ(client.toolbars().size(), 1);
    // The first button is A's, whose connection had succeeded before it was taken back.
    client.toolbars().front()->actions().front()->trigger();
    EXPECT_TRUE(fixture.waitForStarts(1, 300).isEmpty()) << "no sink listens any more";
}

TEST(AddinToolbar, ARefusedDisconnectionStillEndsEveryOtherConnectionAndNoneOutlivesTheObject) {
    AddinFixture fixture;
    fixture.writeEntries({fixture.entry("A"), fixture.entry("B")});
    MailClientOptions options;
    options.refuseUnadvise = 1;
    MailClient client(options);
    // The test creates the object itself, so it can call OnDisconnection directly and catch the
    // error.
    DispatchRef addin;
    ASSERT_TRUE(CreateDispatch(QStringLiteral("OrbanelAddin.MyCtrl"), addin));
    ASSERT_TRUE(client.connectAddin(addin));
    // Two entries with a button and a menu item each give four connections. One refused end must
    // then leave 4 - 3 = 1.
    EXPECT_EQ(client.openConnections(), 4);
    try {
        addin.call(platform::outlook::DISPID_ONDISCONNECTION, InvokeKind::Method,
                   {Variant::fromI4(platform::outlook::ext_dm_HostShutdown), Variant()});
        ADD_FAILURE() << "the refused end is reported";
    } catch (const ComError& e) {
        EXPECT_EQ(e.code(), static_cast<HRESULT>(0x80040200u));
    }
    EXPECT_EQ(client.openConnections(), 1) << "the three others were ended";
    client.disconnectAddins();
    // The test's own reference is given up after the client has disconnected; the connection left
    // over must not outlive the object.
    addin.release();
    EXPECT_EQ(client.openConnections(), 0) << "the last one ends with the object";
}

TEST(AddinToolbar, ExplorerWithToolbarAndToolsMenuRendered) {
    AddinFixture fixture;
    ButtonEntry main = fixture.entry("Main");
    main.caption = "Attachment Management";
    main.toolTip = "Tavrin for Attachment Management";
    ButtonEntry watcher = fixture.entry("Watcher");
    watcher.caption = "Mail Watcher";
    fixture.writeEntries({main, watcher});
    MailClient client;
    QMainWindow* window = client.explorerWindow();
    window->show();
    client.connectAddins();
    // Lets the pending show and layout events run, because the popup's position is taken from the
    // menu bar's geometry.
    QApplication::processEvents();
    QAction* toolsAction = client.menuActions()[4];
    QMenu* tools = toolsAction->menu();
    tools->popup(window->menuBar()->mapToGlobal(window->menuBar()->actionGeometry(toolsAction).bottomLeft()));
    QApplication::processEvents();
    QImage picture(window->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    window->render(&painter);
    // The popup is a window of its own and is not part of the window's rendering, so it is drawn
    // on top, with its screen position turned into window coordinates.
    tools->render(&painter, window->mapFromGlobal(tools->pos()));
    painter.end();
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/mail-client-addin.png")));
    tools->hide();
}

TEST(AddinToolbar, TheRealClientStartsACommandLineEntryOfTheProgramFolder) {
    AddinFixture fixture;
    const QString program = qEnvironmentVariable("TAVRIN_PROGRAM_DIR") + QStringLiteral("/TavrinDemoStore");
    // The profile lies in the fixture's folder, and its path is the command line of the entry. Its
    // profile.ini shows that the client read the entry and started the program with that
    // parameter.
    const QString profile = fixture.folder.filePath(QStringLiteral("demo-profile"));
    fixture.writeEntries({{"Demo", "Demo store", "Writes a demo store", QFile::encodeName(program),
                           QFile::encodeName(profile)}});
    QProcess client;
    client.start(qEnvironmentVariable("TAVRIN_PROGRAM_DIR") + QStringLiteral("/TavrinMailClient"), {});
    ASSERT_TRUE(client.waitForStarted());
    QDeadlineTimer deadline(20000);
    // Looks every 25 ms for up to 20 seconds. Running out of time only ends the loop; the check
    // after it reports the failure.
    while (!QFile::exists(profile + QStringLiteral("/profile.ini")) && !deadline.hasExpired())
        QThread::msleep(25);
    EXPECT_TRUE(QFile::exists(profile + QStringLiteral("/profile.ini")));
    // The client would go on running, so it is killed, and then waited for so that no running
    // process is left when the QProcess is destroyed.
    client.kill();
    client.waitForFinished();
}

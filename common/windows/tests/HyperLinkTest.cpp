/*
 * Checks the link's size, click behaviour, disabled state and colours on controls attached to a
 * dialog made from a template. LinkDialog registers the template, creates the dialog, attaches two
 * links by id and adds a third without an id, then records the commands that arrive. Tests that
 * click a link with a target create a ScriptedShell first, so the opening is recorded there and
 * can be compared with the target.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "common/windows/HyperLink.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;

namespace {

constexpr int kLink = 1201, kDisabledLink = 1202;

void registerLinkTemplate() {
    DialogTemplate t;
    t.id = 9401;
    t.caption = QStringLiteral("Links");
    t.dlu = QSize(160, 80);
    t.controls = {
        {kLink, ControlKind::Static, QStringLiteral("www.tavrin.example"), QRect(10, 10, 100, 10), 0},
        {kDisabledLink, ControlKind::Static, QStringLiteral("Write to us"), QRect(10, 30, 100, 10), Disabled},
    };
    registerTemplate(t);
}

// A dialog whose statics become links, recording the commands it receives.
struct LinkDialog {
    Dialog dialog{9401};
    // The links are members, declared after the dialog, so they are destroyed before it. Each
    // leaves its Qt parent as it goes, and the dialog never tries to delete an object it did not
    // allocate.
    CHyperLink link;
    CHyperLink disabled;
    CHyperLink unnamed;  // made in code, without a control id
    std::vector<int> commands;

    LinkDialog() {
        // Order matters: the template must be registered before Create builds its controls, and
        // SubclassDlgItem finds a control only once the dialog has it.
        registerLinkTemplate();
        dialog.Create();
        EXPECT_TRUE(link.SubclassDlgItem(kLink, &dialog));
        EXPECT_TRUE(disabled.SubclassDlgItem(kDisabledLink, &dialog));
        unnamed.setParent(&dialog);
        unnamed.setGeometry(15, 80, 100, 16);
        unnamed.SetLinkText(QStringLiteral("no id"));
        // Id 0 is listened to as well, so a command sent by the link without an id would be
        // noticed.
        for (int id : {kLink, kDisabledLink, 0}) dialog.onClicked(id, [this, id] { commands.push_back(id); });
        dialog.show();
    }
};

// The point (5, 5) lies inside even the lowest fitted window, which is 18 pixels high.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5)); }

}  // namespace

TEST(HyperLink, FitsItsWindowToTheCaption) {
    struct Case {
        QSize extent, window;
    };
    // An extent of 40 by 12 gives 61 wide and 14 high, raised to the minimum of 18. A height of 16
    // reaches 18 exactly, and 20 gives 22, above the minimum.
    const Case cases[] = {{{40, 12}, {61, 18}}, {{40, 16}, {61, 18}}, {{70, 20}, {91, 22}}};
    for (const Case& c : cases) EXPECT_EQ(CHyperLink::FitSize(c.extent), c.window) << c.extent.height();

    LinkDialog d;
    d.link.SetLinkText(QStringLiteral("Tavrin on the web"));
    d.link.grab();  // a paint does the fit
    // The caption's cell height comes from whichever font stands in for Arial here.
    EXPECT_GE(d.link.height(), 18);
    EXPECT_GT(d.link.width(), 21);
}

TEST(HyperLink, ClickOpensTheTargetAndTellsTheDialog) {
    struct Case {
        const char* name;
        const char* target;  // null: none
        bool useUnnamed;
        bool opens;
        bool tells;
    };
    // Opening and telling are independent: a missing target stops only the opening, and a missing
    // control id stops only the command.
    const Case cases[] = {
        {"a link with a target", "https://www.tavrin.example", false, true, true},
        {"a link without a target still tells", nullptr, false, false, true},
        {"a link with id 0 opens but tells no one", "mailto:support@tavrin.example", true, true, false},
    };
    for (const Case& c : cases) {
        LinkDialog d;
        ScriptedShell shell;
        CHyperLink& link = c.useUnnamed ? d.unnamed : d.link;
        if (c.target) link.SetLinkUrl(QString::fromLatin1(c.target));
        click(&link);
        ASSERT_EQ(shell.calls().size(), c.opens ? 1u : 0u) << c.name;
        if (c.opens) {
            EXPECT_EQ(shell.calls()[0].kind, Shell::Kind::Open) << c.name;
            // The shell record holds the opened address in its caption field.
            EXPECT_EQ(shell.calls()[0].caption, QString::fromLatin1(c.target)) << c.name;
        }
        EXPECT_EQ(d.commands.size(), c.tells ? 1u : 0u) << c.name;
        if (c.tells) {
            EXPECT_EQ(d.commands[0], kLink) << c.name;
        }
    }
}

TEST(HyperLink, DisabledTemplateControlIsGreyOpensNothingAndStaysEnabled) {
    LinkDialog d;
    ScriptedShell shell;
    d.disabled.SetLinkUrl(QStringLiteral("mailto:support@tavrin.example"));
    EXPECT_TRUE(d.disabled.isLinkDisabled());
    // Qt delivers no mouse events to a disabled widget, so the disabled state is kept in the
    // link's own flag and the window itself remains enabled.
    EXPECT_TRUE(ownEnabled(&d.disabled)) << "the window keeps seeing the mouse";
    QTest::mouseMove(&d.disabled, QPoint(5, 5));
    EXPECT_NE(d.disabled.cursor().shape(), Qt::PointingHandCursor);
    click(&d.disabled);
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(d.commands.empty());
    // The grey comes from the palette's disabled group, asked for by name because the enabled
    // window would otherwise use its active colours.
    EXPECT_EQ(d.disabled.captionColour(),
              d.disabled.palette().color(QPalette::Disabled, QPalette::WindowText));
    EXPECT_FALSE(d.link.isLinkDisabled());
}

TEST(HyperLink, ColoursFollowTheMouse) {
    LinkDialog d;
    d.link.grab();
    EXPECT_EQ(d.link.captionColour(), QColor(0, 0, 0xFF)) << "blue at rest";
    // The underline is drawn at rest too, but in white on a white background.
    EXPECT_EQ(d.link.underlineColour(), QColor(Qt::white)) << "no visible underline at rest";
    QTest::mouseMove(&d.link, QPoint(5, 5));
    EXPECT_TRUE(d.link.isHovering());
    EXPECT_EQ(d.link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(d.link.captionColour(), QColor(0xFF, 0, 0)) << "red under the mouse";
    EXPECT_EQ(d.link.underlineColour(), QColor(0xFF, 0, 0));
    QTest::mousePress(&d.link, Qt::LeftButton, {}, QPoint(5, 5));
    // A COLORREF stores blue in its high byte and red in its low one, so 0xE100C8 becomes red C8,
    // green 0, blue E1.
    EXPECT_EQ(d.link.captionColour(), QColor(0xC8, 0, 0xE1)) << "purple while pressed";
    // Releasing over the link completes a click, but this link has no target, so nothing is
    // opened.
    QTest::mouseRelease(&d.link, Qt::LeftButton, {}, QPoint(5, 5));
    // The leave event is sent by hand, because no simulated pointer movement takes the mouse out
    // of the link.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&d.link, &leave);
    EXPECT_FALSE(d.link.isHovering());
    EXPECT_EQ(d.link.captionColour(), QColor(0, 0, 0xFF));
}

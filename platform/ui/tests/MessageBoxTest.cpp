/*
 * Checks the answer, caption and icon of message boxes without showing any. While a
 * ScriptedMessageBoxes object lives, it records the calls to AfxMessageBox and MessageBox and
 * answers them from its list, then with the first button of the style once the list is used up.
 * The objects nest, and the innermost one takes the calls until it is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/ui/Kit.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

TEST(MessageBox, ScriptedAnswersAreReturnedInOrderThenTheFirstButton) {
    setProgramTitle(QStringLiteral("Tavrin for Attachment Management"));
    // The first two calls use up these answers; the six calls from the table then fall back to
    // their first button, which makes eight in all.
    ScriptedMessageBoxes boxes({IDNO, IDCANCEL});
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Delete?"), MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Stop?"), QString(), MB_OKCANCEL), IDCANCEL);
    struct Case {
        unsigned style;
        int answer;
    };
    const Case defaults[] = {{MB_OK, IDOK},
                             {MB_YESNO, IDYES},
                             {MB_YESNOCANCEL, IDYES},
                             {MB_RETRYCANCEL, IDRETRY},
                             {MB_ABORTRETRYIGNORE, IDABORT},
                             {MB_OKCANCEL, IDOK}};
    for (const Case& c : defaults) EXPECT_EQ(AfxMessageBox(QStringLiteral("x"), c.style), c.answer);

    ASSERT_EQ(boxes.calls().size(), 8u);
    EXPECT_EQ(boxes.calls()[0].caption, "Tavrin for Attachment Management");
    EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_EQ(boxes.calls()[1].caption, "Tavrin for Attachment Management");  // empty caption: the title
    EXPECT_EQ(boxes.texts().front(), "Delete?");
}

TEST(MessageBox, TheFrameworkFormGivesAnIconOnlyWhenNoneIsAsked) {
    struct Case {
        unsigned style;
        unsigned icon;
    };
    // Without an icon, the choice follows the buttons: a question mark for the yes/no styles, an
    // exclamation mark for OK and OK/Cancel, none for Retry/Cancel. An icon in the style is kept,
    // so MB_YESNO with MB_ICONSTOP stays a stop sign.
    const Case cases[] = {{MB_OK, MB_ICONEXCLAMATION},
                          {MB_OKCANCEL, MB_ICONEXCLAMATION},
                          {MB_YESNO, MB_ICONQUESTION},
                          {MB_YESNOCANCEL, MB_ICONQUESTION},
                          {MB_RETRYCANCEL, 0},
                          {MB_OK | MB_ICONINFORMATION, MB_ICONINFORMATION},
                          {MB_YESNO | MB_ICONSTOP, MB_ICONSTOP}};
    for (const Case& c : cases) {
        ScriptedMessageBoxes boxes;
        AfxMessageBox(QStringLiteral("x"), c.style);
        // The mask leaves only the button bits, so any icon found in the second record would have
        // been added by MessageBox itself.
        MessageBox(nullptr, QStringLiteral("y"), QString(), c.style & MB_TYPEMASK);
        ASSERT_EQ(boxes.calls().size(), 2u);
        EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, c.icon) << c.style;
        EXPECT_EQ(boxes.calls()[1].style & MB_ICONMASK, 0u);  // a window's own box keeps no icon
    }
}

TEST(MessageBox, AnOwnCaptionIsKeptAndNestedScriptsRestoreTheOuterOne) {
    ScriptedMessageBoxes outer;
    {
        ScriptedMessageBoxes inner({IDNO});
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Inner"), QStringLiteral("Update Link"), MB_YESNO),
                  IDNO);
        ASSERT_EQ(inner.calls().size(), 1u);
        EXPECT_EQ(inner.calls()[0].caption, "Update Link");
    }
    AfxMessageBox(QStringLiteral("Outer"));
    // A size of one also shows that the inner box was not recorded here as well.
    ASSERT_EQ(outer.calls().size(), 1u);
    EXPECT_EQ(outer.calls()[0].text, "Outer");
}

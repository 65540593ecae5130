/*
 * Drives three list and text dialogs the way a person would and checks what they hand back: the
 * one-line entry box, the category dialog with its file type patterns, and the list editor that
 * opens the entry box for each new or changed text. Each test hands a script to run(), which opens
 * the dialog modally, plays the script inside it and returns the closing button. Where a dialog
 * opens another one, further scripts wait in a queue, so they must be listed in the order the
 * dialogs appear. Message boxes are recorded by ScriptedMessageBoxes and compared after the event.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoAdd.h"
#include "Selvorant/VelkoAddCategory.h"
#include "Selvorant/VelkoAddProcessContaint.h"

using namespace platform::ui;

namespace {

// Runs the dialog modally with the user's script as the first step and the nested scripts after
// it. The first step casts the opened dialog to the type under test without a check, so that
// dialog has to be the first one to open.
template <class D>
int run(D& dialog, std::function<void(D&)> user, std::vector<Dialog::ModalScript> nested = {}) {
    std::vector<Dialog::ModalScript> steps;
    steps.push_back([&](Dialog& d) {
        d.show();
        user(static_cast<D&>(d));
    });
    for (auto& step : nested) steps.push_back(std::move(step));
    // This object has to live until DoModal returns. The first step holds references to the
    // parameter and is played inside that call, so the references stay valid.
    ScriptedModalRuns runs(std::move(steps));
    return dialog.DoModal();
}

bool okEnabled(Dialog& d) { return ownEnabled(d.GetDlgItem(IDOK)); }

// Types a text of several lines, pressing Return for each line break.
void typeLines(QWidget* edit, const QString& text) {
    typeInto(edit, QString());
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Return goes between the lines, not after the last. A text ending in a break, such as
    // "a\nb\n", splits into "a", "b" and an empty line, so it still ends with a Return.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, lines[i]);
    }
}

QStringList rows(const ListCtrl& list) {
    QStringList texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts << list.GetItemText(i, 0);
    return texts;
}

// The entry box's user: types the text (any letters, as a keyboard layout gives them) and
// presses OK.
Dialog::ModalScript enter(const QString& text) {
    return [text](Dialog& d) {
        d.show();
        QWidget* edit = d.GetDlgItem(IDC_ADD_TEXT);
        typeInto(edit, QString());
        for (QChar c : text) {
            // The key code is 0 and the letter travels just as the event's text, so a letter such
            // as Ä takes the same path as a plain one.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &key);
        }
        press(d, IDOK);
    };
}

}  // namespace

TEST(EntryBox, OkWaitsForMoreThanBlanksAndTheTextComesBackAsTyped) {
    CVelkoAdd entry;
    entry.SetCaption(QStringLiteral("Add Attachment Subject Content"));
    entry.SetLabel(QStringLiteral("Subject Content:"));
    // The member works both ways: it fills the box on opening and holds the typed text after OK.
    entry.m_strText = QStringLiteral("preset");
    const int result = run<CVelkoAdd>(entry, [](CVelkoAdd& d) {
        EXPECT_EQ(d.windowTitle(), "Add Attachment Subject Content");
        EXPECT_EQ(d.GetDlgItemText(IDC_ADD_LABEL), "Subject Content:");
        EXPECT_EQ(d.GetDlgItemText(IDC_ADD_TEXT), "preset");
        // A preset does not enable OK at opening; it becomes available once a letter has been
        // typed.
        EXPECT_FALSE(okEnabled(d)) << "also with a preset";
        typeInto(d.GetDlgItem(IDC_ADD_TEXT), QStringLiteral(" "));
        EXPECT_FALSE(okEnabled(d));
        EXPECT_EQ(d.GetDlgItemText(IDC_ADD_TEXT), "") << "blanks are cleared";
        QWidget* edit = d.GetDlgItem(IDC_ADD_TEXT);
        QTest::keyClicks(edit, QStringLiteral("a"));
        // Home puts the caret before the "a", so the blank lands in front. A text that is more
        // than blanks is neither cleared nor trimmed, and " a" is also what the caller receives.
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Space);  // a blank before the letter stays
        EXPECT_EQ(d.GetDlgItemText(IDC_ADD_TEXT), " a");
        EXPECT_TRUE(okEnabled(d));
        press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(entry.m_strText, " a");
}

TEST(EntryBox, The257thCharacterShowsTheLengthMessage) {
    CVelkoAdd entry;
    entry.SetLengthMessage(QStringLiteral("Length of file name containing should be less than "));
    ScriptedMessageBoxes boxes;
    run<CVelkoAdd>(entry, [](CVelkoAdd& d) {
        QWidget* edit = d.GetDlgItem(IDC_ADD_TEXT);
        // Exactly 256 characters are accepted without a message. The next key is the 257th: the
        // text stays at 256 and the message appears.
        typeInto(edit, QString(256, QLatin1Char('n')));
        QTest::keyClick(edit, Qt::Key_X);
        // Work posted by the key press has to run before the length and the message are checked.
        drainPosted();
        EXPECT_EQ(d.GetDlgItemText(IDC_ADD_TEXT).size(), 256);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(
        boxes.texts(),
        QStringList{QStringLiteral("Length of file name containing should be less than 256 characters.")});
    // Masking leaves just the icon bits, so the check does not depend on which buttons the box
    // has.
    EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST(CategoryDialog, ChecksEveryPatternAndSaysWhy) {
    struct Case {
        const char* text;
        QStringList types;   // when accepted
        const char* faulty;  // else the faulty text
        const QString* reason;
    };
    // A row without a faulty text must be accepted with the listed types; the others name the
    // rejected piece and its reason. Patterns may follow each other with a blank, a line break or
    // nothing between them, and a blank right after "<" is dropped, while one before ">" is an
    // error. Letter case is kept, as "<*.Doc>" shows. In the last row the valid first pattern does
    // not save the text: the piece ">x" after it rejects the whole.
    const Case cases[] = {
        {"<*.txt> <*.doc>", {QStringLiteral("<*.txt>"), QStringLiteral("<*.doc>")}, nullptr, nullptr},
        {"<*.txt>\n<*.doc>\n", {QStringLiteral("<*.txt>"), QStringLiteral("<*.doc>")}, nullptr, nullptr},
        {"<*.txt><*.Doc>", {QStringLiteral("<*.txt>"), QStringLiteral("<*.Doc>")}, nullptr, nullptr},
        {"< *.txt>", {QStringLiteral("<*.txt>")}, nullptr, nullptr},
        {"<*.txt >", {}, "*.txt ", &kFileTypeBlankReason},
        {"<*.txt.>", {}, "*.txt.", &kFileTypeDotReason},
        {"<*.t/xt>", {}, "*.t/xt", &kFileTypeCharacterReason},
        {"<*.>", {}, "*.", &kFileTypeFormReason},
        {"<.txt>", {}, ".txt", &kFileTypeFormReason},
        {"<txt>", {}, "txt", &kFileTypeFormReason},
        {"*.txt", {}, "*.txt", &kFileTypeFormReason},
        {"abc<*.txt>", {}, "abc", &kFileTypeFormReason},
        {"<*.txt> >x<", {}, ">x", &kFileTypeFormReason},
    };
    for (const Case& c : cases) {
        CVelkoAddCategory dialog;
        ScriptedMessageBoxes boxes;
        const int result = run<CVelkoAddCategory>(dialog, [&](CVelkoAddCategory& d) {
            typeInto(d.GetDlgItem(IDC_CATEGORY_NAME), QStringLiteral("Documents"));
            typeLines(d.GetDlgItem(IDC_FILE_TYPES), QString::fromLatin1(c.text));
            press(d, IDOK);
            // A rejected text leaves the dialog open, so Cancel has to end it or the modal run
            // would not return.
            if (!d.ended()) press(d, IDCANCEL);
        });
        if (!c.faulty) {
            EXPECT_EQ(result, IDOK) << c.text;
            EXPECT_TRUE(boxes.calls().empty()) << c.text;
            QString name;
            QStringList types;
            dialog.GetCategory(name, types);
            EXPECT_EQ(name, "Documents");
            EXPECT_EQ(types, c.types) << c.text;
            // The types are joined with nothing between them, so the first row gives
            // "<*.txt><*.doc>".
            EXPECT_EQ(dialog.GetFileTypesText(), c.types.join(QString())) << c.text;
        } else {
            EXPECT_EQ(result, IDCANCEL) << c.text;
            ASSERT_EQ(boxes.calls().size(), 1u) << c.text;
            EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("Incorrect file Type \"") +
                                                 QString::fromLatin1(c.faulty) + QStringLiteral("\" \n") +
                                                 *c.reason)
                << c.text;
            EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
            // Rejection stores nothing, not even the patterns before the faulty one.
            EXPECT_TRUE(dialog.m_lstFileTypes.isEmpty()) << c.text;
        }
    }
    // The table compares against the constant itself and would not notice a change of wording, so
    // the exact text, double blanks included, is pinned here.
    EXPECT_EQ(kFileTypeDotReason, "Please do not put \" . \"  between file extension and  \">\".");
}

TEST(CategoryDialog, OkWaitsForBothTextsAndAClearedTypeTextKeepsTheName) {
    CVelkoAddCategory dialog;
    dialog.SetCategory(QStringLiteral("Images"), QStringLiteral("<*.png>"));
    run<CVelkoAddCategory>(dialog, [](CVelkoAddCategory& d) {
        EXPECT_EQ(d.windowTitle(), "Edit category");
        EXPECT_FALSE(okEnabled(d)) << "as the template has it";
        // Clearing a blank type text is an edit too, but it must neither enable OK nor touch the
        // name.
        typeInto(d.GetDlgItem(IDC_FILE_TYPES), QStringLiteral("  "));
        EXPECT_EQ(d.GetDlgItemText(IDC_FILE_TYPES), "") << "blanks only are cleared";
        EXPECT_FALSE(okEnabled(d));
        EXPECT_EQ(d.GetDlgItemText(IDC_CATEGORY_NAME), "Images");
        QTest::keyClicks(d.GetDlgItem(IDC_FILE_TYPES), QStringLiteral("<*.gif>"));
        EXPECT_TRUE(okEnabled(d));
        press(d, IDCANCEL);
    });
}

TEST(ListEditor, AddsAfterTheMarkAndRefusesAnEqualTextFoldingOnlyAToZ) {
    CVelkoAddProcessContaint editor(CVelkoAddProcessContaint::Subjects);
    editor.SetItems({QStringLiteral("INVOICE"), QStringLiteral("Receipt"), QStringLiteral("Order")});
    ScriptedMessageBoxes boxes;
    const int result = run<CVelkoAddProcessContaint>(
        editor,
        [&](CVelkoAddProcessContaint& d) {
            EXPECT_EQ(d.windowTitle(), "Attachment Subject Content");
            EXPECT_EQ(d.m_listCtrl.headerItem()->text(0), "Selected Subject Content List: List");
            EXPECT_EQ(d.m_listCtrl.GetSelectionMark(), 0);
            EXPECT_TRUE(ownEnabled(d.GetDlgItem(IDC_ITEM_EDIT)));
            // The first queued entry box answers "Invoice", which equals the existing "INVOICE"
            // once A to Z are folded.
            press(d, IDC_ITEM_ADD);  // "Invoice": refused
            EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Subject exist.")});
            // No icon bits are set, unlike the information boxes of the other dialogs.
            EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, 0u);
            // Row 2 is "Order", the last of three. The new text goes to row 3 and takes the mark
            // with it, so the next one follows "Quote".
            clickListRow(d.m_listCtrl, 2);
            press(d, IDC_ITEM_ADD);  // "Quote" after row 2
            EXPECT_EQ(rows(d.m_listCtrl).at(3), "Quote");
            EXPECT_EQ(d.m_listCtrl.GetSelectionMark(), 3);
            press(d, IDC_ITEM_ADD);  // "Ärger" against "ärger": other letters must match
            press(d, IDC_ITEM_ADD);  // "ärger"
            press(d, IDOK);
        },
        {enter(QStringLiteral("Invoice")), enter(QStringLiteral("Quote")),
         enter(QStringLiteral("\u00c4rger")), enter(QStringLiteral("\u00e4rger"))});
    EXPECT_EQ(result, IDOK);
    QStringList items;
    editor.GetItems(items);
    EXPECT_EQ(items, QStringList({QStringLiteral("INVOICE"), QStringLiteral("Receipt"),
                                  QStringLiteral("Order"), QStringLiteral("Quote"),
                                  QStringLiteral("\u00c4rger"), QStringLiteral("\u00e4rger")}));
    // Still the single refusal of "Invoice": the two words that differ in Ä and ä raised no
    // message.
    EXPECT_EQ(boxes.calls().size(), 1u);
}

TEST(ListEditor, EditSkipsItsOwnRowAndRemoveMovesTheMark) {
    CVelkoAddProcessContaint editor(CVelkoAddProcessContaint::FileNameParts);
    editor.SetItems({QStringLiteral("invoice"), QStringLiteral("scan"), QStringLiteral("draft")});
    ScriptedMessageBoxes boxes;
    run<CVelkoAddProcessContaint>(editor,
                                  [&](CVelkoAddProcessContaint& d) {
                                      EXPECT_EQ(d.windowTitle(), "Attachment File Name Content");
                                      // The new text equals the row's own old text apart from
                                      // case. The duplicate check has to leave out the edited row,
                                      // or changing the case of an entry would be refused.
                                      press(d, IDC_ITEM_EDIT);  // row 0 "invoice" becomes "Invoice"
                                      EXPECT_EQ(rows(d.m_listCtrl).at(0), "Invoice");
                                      EXPECT_TRUE(boxes.calls().empty());
                                      clickListRow(d.m_listCtrl, 2);
                                      press(d, IDC_ITEM_REMOVE);
                                      // Removing row 2 of three leaves rows 0 and 1, so the mark
                                      // falls back to 1. The next two removals empty the list, the
                                      // mark becomes -1, and Edit and Remove are disabled for want
                                      // of a row.
                                      EXPECT_EQ(d.m_listCtrl.GetSelectionMark(), 1) << "the new last row";
                                      press(d, IDC_ITEM_REMOVE);
                                      press(d, IDC_ITEM_REMOVE);
                                      EXPECT_EQ(d.m_listCtrl.GetSelectionMark(), -1);
                                      EXPECT_FALSE(ownEnabled(d.GetDlgItem(IDC_ITEM_EDIT)));
                                      EXPECT_FALSE(ownEnabled(d.GetDlgItem(IDC_ITEM_REMOVE)));
                                      // An empty list is a valid result: OK accepts it, and the
                                      // joined text is empty too.
                                      press(d, IDOK);
                                  },
                                  {enter(QStringLiteral("Invoice"))});
    QStringList items;
    editor.GetItems(items);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(editor.GetJoinedItems(), "");
}

/*
 * Drives the small option dialogs with key presses, clicks and button presses, and checks their
 * end codes, results and message boxes. A test prepares a dialog, hands run() a script that acts
 * as the user while DoModal is running, and reads the dialog's results once it has returned.
 * Message boxes are recorded by a ScriptedMessageBoxes object, which is created before the dialog
 * runs so that messages raised while it opens are caught too. The rule picker tests need the
 * fixture's rule database; the CSV tests that need a file write it into a temporary folder.
 */
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/DlgCSVFileSelectName.h"
#include "Selvorant/DlgFileSize.h"
#include "Selvorant/DlgPickRule.h"
#include "Selvorant/DlgUniqueRuleName.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoEditTemplate.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {

using OptionDialogs = RuleWindowsTest;

// Runs the dialog with the user's script on it, shown; its end code.
template <class D>
int run(D& dialog, std::function<void(D&)> user) {
    // The script captures the dialog and the user's function by reference. That holds because
    // DoModal returns before either goes out of scope.
    ScriptedModalRuns runs({[&](Dialog& d) {
        d.show();
        // The cast is unchecked: D must be the real type of the dialog passed in.
        user(static_cast<D&>(d));
    }});
    return dialog.DoModal();
}

// Types over the whole text at once, as a user does after selecting it: the edit is never empty.
void typeOver(QWidget* edit, const QString& text) {
    // Ctrl+A selects the old text and the first key replaces it in one change. Deleting first
    // would leave the number edits empty for a moment, which raises a message and brings the old
    // value back, as AnEmptiedEditSaysSoAndGetsItsValueBack shows.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// Collects one column's texts from top to bottom, so a comparison checks the row order and the row
// count together. An empty list gives an empty result.
QStringList rows(const ListCtrl& list, int column) {
    QStringList texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts << list.GetItemText(i, column);
    return texts;
}

}  // namespace

// Reports is added first but then gets priority 5, so Invoices must come first. This tells
// priority order from the order of adding. The script then tries OK without a selection, which
// must keep the dialog open, and OK with row 1 selected, which must return the ID of Reports.
TEST_F(OptionDialogs, RulePickerListsRulesInPriorityOrderBehindAShutIdColumn) {
    const int reports = addRule(QStringLiteral("Reports"), QStringLiteral("/srv/reports"));
    const int invoices = addRule(QStringLiteral("Invoices"), QStringLiteral("/srv/invoices"));
    // The priority is written straight into the table, before the picker is run and fills its
    // list.
    ASSERT_TRUE(
        ExecuteOnTestDatabase(m_database, QStringLiteral("UPDATE Tavrin_Rule_Info SET Rule_Priority = 5 "
                                                         "WHERE Rule_ID = %1")
                                              .arg(reports)));
    CDlgPickRule picker;
    ScriptedMessageBoxes boxes;
    const int result = run<CDlgPickRule>(picker, [&](CDlgPickRule& d) {
        EXPECT_EQ(d.windowTitle(), "Rule List");
        EXPECT_EQ(rows(d.m_listCtrl, 1),
                  QStringList({QStringLiteral("Invoices"), QStringLiteral("Reports")}));
        EXPECT_EQ(rows(d.m_listCtrl, 2),
                  QStringList({QStringLiteral("/srv/invoices"), QStringLiteral("/srv/reports")}));
        // Column 0 has width 0, and a resize of its header section must be undone at once, so the
        // ID cannot be dragged into view.
        EXPECT_EQ(d.m_listCtrl.GetColumnWidth(0), 0);
        d.m_listCtrl.header()->resizeSection(0, 60);  // a drag that would open it
        EXPECT_EQ(d.m_listCtrl.GetColumnWidth(0), 0);

        press(d, IDOK);
        // ASSERT_EQ inside a lambda leaves only the lambda, not the test: the checks after run()
        // are still carried out when it fails.
        ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("Please select any rule from the list.")});
        // The style also carries other bits, such as the buttons; the mask leaves only the icon to
        // compare.
        EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
        EXPECT_FALSE(d.ended());
        // Row 1 is Reports, so its ID is the one expected after the run.
        clickListRow(d.m_listCtrl, 1);
        press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(picker.GetSelectedRuleId(), QString::number(reports));
    // With equal IDs the check above could not tell which row had been picked.
    EXPECT_NE(reports, invoices);
}

// The failure to open the database is reported once, while the picker is being set up, and the
// picker still opens with no rows. OK then finds nothing selected and refuses, so Cancel is the
// way out and the selected ID stays empty.
TEST_F(OptionDialogs, RulePickerOverADatabaseThatCannotBeOpenedIsEmpty) {
    removeDatabase();
    CDlgPickRule picker;
    ScriptedMessageBoxes boxes;
    const int result = run<CDlgPickRule>(picker, [&](CDlgPickRule& d) {
        EXPECT_EQ(d.m_listCtrl.GetItemCount(), 0);
        // The size is asserted because the next line reads element 0.
        ASSERT_EQ(boxes.calls().size(), 1u) << "the store's message";
        EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONSTOP);
        press(d, IDOK);
        // The newest box is looked at, since the store's message is already in the record.
        EXPECT_EQ(boxes.calls().back().text, "Please select any rule from the list.");
        press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(picker.GetSelectedRuleId().isEmpty());
}

// The proposal is "New Rule" if that is free, otherwise the same text with a number. With "New
// Rule" and "New Rule 1" taken it is "New Rule 2"; with only "New Rule 1" taken the plain name is
// still free. The last case shows that the comparison respects case: "new rule" does not occupy
// "New Rule".
TEST(UniqueRuleName, ProposesTheFirstFreeName) {
    struct Case {
        QStringList taken;
        const char* proposed;
    };
    const Case cases[] = {
        {{}, "New Rule"},
        {{QStringLiteral("New Rule"), QStringLiteral("New Rule 1")}, "New Rule 2"},
        {{QStringLiteral("New Rule 1")}, "New Rule"},
        {{QStringLiteral("new rule")}, "New Rule"},
    };
    for (const Case& c : cases) {
        CDlgUniqueRuleName dialog;
        dialog.SetExistingNames(c.taken);
        const int result = run<CDlgUniqueRuleName>(dialog, [&](CDlgUniqueRuleName& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_RULE_NAME), QString::fromLatin1(c.proposed));
            press(d, IDOK);
        });
        EXPECT_EQ(result, IDOK) << c.proposed;
        // OK on the untouched proposal must be accepted, which also shows that the proposed name
        // is not counted as taken.
        EXPECT_EQ(dialog.m_strRuleName, QString::fromLatin1(c.proposed));
    }
}

// The text is trimmed before it is judged. Three blanks become an empty name and are refused, "
// Invoices  " becomes the taken "Invoices" and is refused, and " Invoices 2023 " is accepted as
// "Invoices 2023".
TEST(UniqueRuleName, RefusesBlanksAndTakenNamesKeepingTheTrimmedText) {
    CDlgUniqueRuleName dialog;
    dialog.SetExistingNames({QStringLiteral("Invoices")});
    ScriptedMessageBoxes boxes;
    const int result = run<CDlgUniqueRuleName>(dialog, [&](CDlgUniqueRuleName& d) {
        QWidget* edit = d.GetDlgItem(IDC_RULE_NAME);
        typeInto(edit, QStringLiteral("   "));
        press(d, IDOK);
        typeInto(edit, QStringLiteral("  Invoices  "));
        press(d, IDOK);
        // The refused name stays in the edit in its trimmed form, ready to be corrected.
        EXPECT_EQ(d.GetDlgItemText(IDC_RULE_NAME), "Invoices");
        EXPECT_FALSE(d.ended());
        typeInto(edit, QStringLiteral(" Invoices 2023 "));
        press(d, IDOK);
    });
    // Exactly two boxes in this order: the third OK must raise none.
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("Please enter rule name."),
                                          QStringLiteral("A rule with this name already exist. Please use "
                                                         "another name.")}));
    for (const MessageBoxCall& call : boxes.calls()) EXPECT_EQ(call.style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strRuleName, "Invoices 2023");
}

// The minimum may run from 0 to 104857600 and the maximum from 1 to 104857600. Typing 200000000
// stays in range up to 20000000; the ninth digit goes past the limit and the edit shows 104857600
// instead. In the same way a maximum of 0 turns into 1.
TEST(FileSize, EditsAreClampedAsTheyAreTyped) {
    struct Case {
        const char* name;
        int edit;
        const char* typed;
        const char* shown;
        std::uint32_t minimum, maximum;
    };
    const Case cases[] = {
        {"minimum past the largest", IDC_MIN_SIZE, "200000000", "104857600", 104857600, 1},
        {"minimum 0 is allowed", IDC_MIN_SIZE, "0", "0", 0, 1},
        {"maximum 0 becomes 1", IDC_MAX_SIZE, "0", "1", 1, 1},
        {"maximum past the largest", IDC_MAX_SIZE, "999999999", "104857600", 1, 104857600},
        {"maximum in range", IDC_MAX_SIZE, "2048", "2048", 1, 2048},
    };
    for (const Case& c : cases) {
        CDlgFileSize dialog;
        ScriptedMessageBoxes boxes;
        run<CDlgFileSize>(dialog, [&](CDlgFileSize& d) {
            // Both sizes start at 1, which is why the size a case does not edit is expected to be
            // 1.
            EXPECT_EQ(d.GetDlgItemText(IDC_MIN_SIZE), "1");
            EXPECT_EQ(d.GetDlgItemText(IDC_MAX_SIZE), "1");
            typeOver(d.GetDlgItem(c.edit), QString::fromLatin1(c.typed));
            EXPECT_EQ(d.GetDlgItemText(c.edit), QString::fromLatin1(c.shown)) << c.name;
            press(d, IDCANCEL);
        });
        // Clamping is silent; a message belongs to an emptied edit only.
        EXPECT_TRUE(boxes.calls().empty()) << c.name;
        // The script pressed Cancel, yet the members hold the new values: they follow the typing,
        // not OK. A caller therefore has to look at the end code before using them.
        EXPECT_EQ(dialog.m_nMinSizeKb, c.minimum) << c.name;
        EXPECT_EQ(dialog.m_nMaxSizeKb, c.maximum) << c.name;
    }
}

// Removing the only digit leaves no number to read, so the dialog shows its message and writes the
// stored 7 back into the edit. The member keeps 7 throughout.
TEST(FileSize, AnEmptiedEditSaysSoAndGetsItsValueBack) {
    CDlgFileSize dialog;
    dialog.m_nMinSizeKb = 7;
    dialog.m_nMaxSizeKb = 9;
    ScriptedMessageBoxes boxes;
    run<CDlgFileSize>(dialog, [&](CDlgFileSize& d) {
        QWidget* edit = d.GetDlgItem(IDC_MIN_SIZE);
        edit->setFocus();
        // End puts the caret behind the 7, so that Backspace removes it.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(d.GetDlgItemText(IDC_MIN_SIZE), "7");
        press(d, IDCANCEL);
    });
    EXPECT_EQ(boxes.texts(), QStringList{ddx::kPositiveInteger});
    EXPECT_EQ(dialog.m_nMinSizeKb, 7u);
}

// The sizes start at their outer limits. Up on the largest maximum and Down on minimum 0 change
// nothing, while Up on the minimum steps from 0 to 1, which shows that the arrows do work.
TEST(FileSize, ArrowsStopAtTheEnds) {
    CDlgFileSize dialog;
    dialog.m_nMinSizeKb = 0;
    dialog.m_nMaxSizeKb = CDlgFileSize::kLargestSizeKb;
    run<CDlgFileSize>(dialog, [&](CDlgFileSize& d) {
        QTest::keyClick(d.GetDlgItem(IDC_MAX_SIZE), Qt::Key_Up);
        QTest::keyClick(d.GetDlgItem(IDC_MIN_SIZE), Qt::Key_Down);
        EXPECT_EQ(d.GetDlgItemText(IDC_MAX_SIZE), "104857600");
        EXPECT_EQ(d.GetDlgItemText(IDC_MIN_SIZE), "0");
        QTest::keyClick(d.GetDlgItem(IDC_MIN_SIZE), Qt::Key_Up);
        EXPECT_EQ(d.GetDlgItemText(IDC_MIN_SIZE), "1");
        press(d, IDOK);
    });
    EXPECT_EQ(dialog.m_nMinSizeKb, 1u);
    EXPECT_EQ(dialog.m_nMaxSizeKb, CDlgFileSize::kLargestSizeKb);
}

// The two sizes are compared on OK and not while typing, so 10 can be entered before 5 without a
// message. A minimum equal to the maximum is allowed: 5 and 5 pass, 10 and 5 do not.
TEST(FileSize, OkRefusesAMinimumAboveTheMaximum) {
    struct Case {
        const char *minimum, *maximum;
        bool accepted;
    };
    const Case cases[] = {{"10", "5", false}, {"5", "5", true}, {"1", "1", true}};
    for (const Case& c : cases) {
        CDlgFileSize dialog;
        ScriptedMessageBoxes boxes;
        const int result = run<CDlgFileSize>(dialog, [&](CDlgFileSize& d) {
            typeOver(d.GetDlgItem(IDC_MIN_SIZE), QString::fromLatin1(c.minimum));
            typeOver(d.GetDlgItem(IDC_MAX_SIZE), QString::fromLatin1(c.maximum));
            press(d, IDOK);
        });
        // The script presses OK only. A refused OK leaves the dialog open, and the scripted run
        // then comes back as IDCANCEL.
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.minimum << " " << c.maximum;
        if (c.accepted) {
            EXPECT_TRUE(boxes.calls().empty());
            QString minimum, maximum;
            // The accepted sizes must also come out as text, in the same form as they were typed.
            dialog.GetSizeTexts(minimum, maximum);
            EXPECT_EQ(minimum, QString::fromLatin1(c.minimum));
            EXPECT_EQ(maximum, QString::fromLatin1(c.maximum));
        } else {
            ASSERT_EQ(boxes.texts(),
                      QStringList{QStringLiteral(
                          "The minimum file size should not be greater than maximum file size.")});
            EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
        }
    }
}

TEST(CsvSelectName, ListsTheFilesNonEmptyLines) {
    struct Case {
        const char* name;
        QByteArray content;
        QStringList shown;
    };
    const Case cases[] = {
        {"lines with an empty one", "one\n\ntwo\n", {QStringLiteral("one"), QStringLiteral("two")}},
        {"Windows line ends, no end at the last",
         "one\r\n\r\ntwo",
         {QStringLiteral("one"), QStringLiteral("two")}},
        {"a name, a comma and an address stay one row",
         " Ann Archer, ann@example.com \n",
         {QStringLiteral(" Ann Archer, ann@example.com ")}},
        {"UTF-8 text", "J\xc3\xbcrgen <j@example.com>\n", {QStringLiteral("J\u00fcrgen <j@example.com>")}},
        {"a single empty line", "\n", {}},
        {"an empty file", "", {}},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("senders.csv"));
        QFile file(path);
        // All cases reuse one path, so the content of the case before has to be truncated away.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes buffered data out before the dialog reads the file.
        file.close();
        CDlgCSVFileSelectName dialog;
        dialog.SetFilePath(path);
        run<CDlgCSVFileSelectName>(dialog, [&](CDlgCSVFileSelectName& d) {
            EXPECT_EQ(rows(d.m_listCtrl, 0), c.shown) << c.name;
            // OK is enabled only if there is a row to select, so a file without text can only be
            // cancelled.
            EXPECT_EQ(ownEnabled(d.GetDlgItem(IDOK)), !c.shown.isEmpty()) << c.name;
            press(d, IDCANCEL);
        });
    }
}

// The empty line gives no row, so the rows are one, two and three at 0, 1 and 2. Row 2 is clicked
// before row 0, yet the result is one, three: the order of the list counts, not that of the
// clicks.
TEST(CsvSelectName, OkReturnsTheSelectedLinesTopToBottom) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("senders.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one\n\ntwo\nthree\n");
    file.close();
    CDlgCSVFileSelectName dialog;
    dialog.SetFilePath(path);
    ScriptedMessageBoxes boxes;
    const int result = run<CDlgCSVFileSelectName>(dialog, [&](CDlgCSVFileSelectName& d) {
        EXPECT_EQ(d.windowTitle(), "Select allowed addresses");
        press(d, IDOK);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Please select any name from the list.")});
        clickListRow(d.m_listCtrl, 2);
        // Ctrl adds the row to the selection; a plain click would replace it.
        clickListRow(d.m_listCtrl, 0, Qt::ControlModifier);
        press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The list starts with an entry to show that GetChosenNames appends. It returns the number
    // added, 2, and not the new length, 3.
    QStringList chosen{QStringLiteral("kept")};
    EXPECT_EQ(dialog.GetChosenNames(chosen), 2);
    EXPECT_EQ(chosen, QStringList({QStringLiteral("kept"), QStringLiteral("one"), QStringLiteral("three")}));
}

// A file that cannot be used is reported by its path, and the dialog ends as cancelled without
// waiting for the user. The three cases are a missing file, a folder in place of a file, and a
// file with a zero byte in it.
TEST(CsvSelectName, AFileThatIsNotReadableTextIsNamedAndTheDialogEnds) {
    QTemporaryDir folder;
    const QString binary = folder.filePath(QStringLiteral("archive.csv"));
    QFile file(binary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the text holds a zero byte: without it the array would end after
    // "tw" and the file would be ordinary text.
    file.write(QByteArray("one\ntw\0o\n", 9));
    file.close();
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {folder.filePath(QStringLiteral("missing.csv")), QStringLiteral("cannot be read.")},
        {folder.path(), QStringLiteral("cannot be read.")},
        {binary, QStringLiteral("is not a text file.")},
    };
    for (const auto& c : cases) {
        CDlgCSVFileSelectName dialog;
        dialog.SetFilePath(c.path);
        ScriptedMessageBoxes boxes;
        bool scripted = false;
        // The script only notes that it ran. It must not, since the dialog has to end before the
        // user's turn.
        ScriptedModalRuns runs({[&](Dialog&) { scripted = true; }});
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.path.toStdString();
        EXPECT_FALSE(scripted) << c.path.toStdString();
        // The two-argument form of arg() replaces both markers in one pass, so a percent sign in
        // the path is not taken for a marker.
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("The file \"%1\" %2").arg(c.path, c.message)});
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
        QStringList chosen;
        EXPECT_EQ(dialog.GetChosenNames(chosen), 0);
    }
}

TEST(CsvSelectName, NoPathEndsAtOnceAsCancelled) {
    CDlgCSVFileSelectName dialog;
    bool scripted = false;
    ScriptedModalRuns runs({[&](Dialog&) { scripted = true; }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(scripted) << "it never waits for the user";
    EXPECT_TRUE(dialog.ended());
}

// A fresh dialog is made per button, since a press ends it. The end code must be the ID of the
// button pressed.
TEST(EditTemplate, BothButtonsEndIt) {
    for (int button : {IDOK, IDCANCEL}) {
        CVelkoEditTemplate dialog;
        const int result = run<CVelkoEditTemplate>(dialog, [&](CVelkoEditTemplate& d) {
            EXPECT_EQ(d.windowTitle(), "Edit Templete");
            press(d, button);
        });
        EXPECT_EQ(result, button);
    }
}

/*
 * Drives the wizard's archive page with simulated mouse and keyboard input and checks its
 * validation, the enabling of its controls, the zip name sample and what reaches the rule. Most
 * tests store a rule made by inboxRule, load it into a sheet, walk to the page with toArchivePage
 * and press Next. Staying on index 3 means the page refused and index 4 means it accepted. Inside
 * the wizard the tests read wizard.m_ruleInfo; after it has closed they read the same field from
 * the sheet, and some send it through the database and open it again.
 */
#include <QDir>
#include <QTest>
#include <initializer_list>

#include "RuleWindowsFixture.h"
#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleArchivePage.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {

using ArchivePage = RuleWindowsTest;

const QString kInbox = QStringLiteral("Personal Folders\\Inbox");

// A stored rule over the Inbox, so that Next passes the Source page.
ST_RULE_INFO inboxRule(const QString& target, const SessionFixture& session,
                       const ST_ARCHIVE_PAGE& archive = {}) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Zip rule");
    rule.generalPage.ruleType = RULE_TYPE_INCOMING;
    rule.sourceFolders = {session.sourceFolder(kInbox)};
    rule.targetPage.targetFolder = target;
    rule.archivePage = archive;
    return rule;
}

// Presses Next until index 3 is active, but at most three times, so a page that refuses to go on
// ends in a failed expectation and not in an endless loop.
CVelkoRuleArchivePage& toArchivePage(CVelkoRuleSheet& wizard) {
    for (int i = 0; i < 3 && wizard.GetActiveIndex() < 3; ++i) press(wizard, ID_WIZNEXT);
    EXPECT_EQ(wizard.GetActiveIndex(), 3);
    return *static_cast<CVelkoRuleArchivePage*>(wizard.GetPage(3));
}

// Clicks near the top left corner, not at QTest's default point in the centre, and then runs the
// posted messages so that the page has reacted before the caller looks at it.
void click(Dialog& page, int id) {
    QTest::mouseClick(page.GetDlgItem(id), Qt::LeftButton, {}, QPoint(6, 6));
    drainPosted();
}

// Chooses the entry by keyboard, as a person does in a closed drop-down list.
void choose(Dialog& page, int id, const QString& entry) {
    auto* combo = page.item<ComboBox>(id);
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // Home starts from the first entry, so stepping down can reach every entry whatever was
    // selected before.
    QTest::keyClick(combo, Qt::Key_Home);
    // The count bounds the steps when the entry is not in the list; the assertion after the loop
    // then reports it.
    for (int i = 0; i < combo->count() && combo->currentText() != entry; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), entry);
    drainPosted();
}

// Types any characters, those without a key of their own as a keyboard layout sends them.
void typeText(QWidget* edit, const QString& text) {
    // Empties the field first, so the text replaces a loaded value and is not added to it.
    typeInto(edit, QString());
    for (QChar c : text) {
        // keyClick takes a plain character and works out the key, which suits ASCII; a character
        // such as U+0142 is sent as an event that carries the text itself.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Leaves a field with the Tab key, as a person does.
void leave(QWidget* edit) {
    QTest::keyClick(edit, Qt::Key_Tab);
    drainPosted();
}

// A part with compression on. An empty password leaves the Protect box unticked, and the remaining
// fields keep their defaults.
ST_ARCHIVE_PAGE zipped(const char* types = "", const char* password = "") {
    ST_ARCHIVE_PAGE a;
    a.compress = 1;
    a.excludedFileTypes = QString::fromUtf8(types);
    a.zipPassword = QString::fromUtf8(password);
    return a;
}

}  // namespace

// Each row is typed into the field and followed by Next. The message has to name the offending
// piece as well as the reason, and a refused list must stay in the field for correction.
TEST_F(ArchivePage, ExcludedTypesAreCheckedOnNext) {
    struct Case {
        const char* typed;
        const char* offending;  // null: passes
        const char* detail;
    };
    const char* const general = "Please provide file type as: <*.txt>";
    const char* const character =
        "A file type cannot contain any of the following characters: \r\n\\/:*?\"<>|";
    const char* const dot = "Please do not put \" . \"  between file extension and  \">\".";
    const char* const space = "Please do not leave any \" space \" between file extension and  \">\".";
    // The list may be empty, may have blanks around entries and may have one after the opening
    // bracket, but a field of blanks alone is refused. A piece with a missing bracket is quoted
    // with the bracket it has, as "<*.zip"; a complete entry is quoted without brackets, as
    // "*.zip.". The first bad entry is reported: "<*.z|p><*.a.>" names "*.z|p" and not the later
    // dot.
    const Case cases[] = {
        {"<*.zip><*.rar>", nullptr, nullptr},
        {"  <*.zip>  <*.rar>  ", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"< *.zip>", nullptr, nullptr},
        {"<*.zip", "<*.zip", general},
        {"<*.rar><*.zip", "<*.zip", general},
        {"abc<*.zip>", "abc", general},
        {"<*.zip.>", "*.zip.", dot},
        {"<*.zip >", "*.zip ", space},
        {"<*.z:p>", "*.z:p", character},
        {"<*.z|p><*.a.>", "*.z|p", character},
        {"<zip>", "zip", general},
        {"<*.>", "*.", general},
        {"   ", "   ", general},
        {">*.zip<", ">*.zip", general},
    };
    for (const Case& c : cases) {
        // GoogleTest calls SetUp once per test, so the loop repeats it to prepare the fixture
        // again for each case.
        SetUp();
        SessionFixture session;
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
        ScriptedMessageBoxes boxes;
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleArchivePage& page = toArchivePage(wizard);
            // The rule is stored without compression, and the type list is not checked until
            // compression is chosen.
            click(page, IDC_COMPRESS);
            typeInto(page.GetDlgItem(IDC_EXCLUDED_TYPES), QString::fromUtf8(c.typed));
            press(wizard, ID_WIZNEXT);
            if (c.offending) {
                ASSERT_EQ(boxes.calls().size(), 1u) << c.typed;
                EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("Incorrect file Type \"") +
                                                     QString::fromUtf8(c.offending) +
                                                     QStringLiteral("\" \n") + QString::fromUtf8(c.detail))
                    << c.typed;
                // The mask leaves the icon bits, so the button style does not affect the
                // comparison.
                EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
                EXPECT_EQ(wizard.GetActiveIndex(), 3) << c.typed;
                // The page shows Compress as chosen by now, while the rule still holds the loaded
                // 0.
                EXPECT_EQ(wizard.m_ruleInfo.archivePage.compress, 0)
                    << "nothing written before the checks pass";
                EXPECT_EQ(page.GetDlgItemText(IDC_EXCLUDED_TYPES), QString::fromUtf8(c.typed));
            } else {
                EXPECT_TRUE(boxes.calls().empty()) << c.typed;
                EXPECT_EQ(wizard.GetActiveIndex(), 4) << c.typed;
                // An accepted list is saved exactly as typed, surrounding blanks included.
                EXPECT_EQ(wizard.m_ruleInfo.archivePage.excludedFileTypes, QString::fromUtf8(c.typed));
            }
        });
    }
}

// Covers one refusal after another, and the passwords that must be accepted unchanged. An empty
// password is reported as missing and not as too short, and two characters outside the permitted
// set get the length message, so length is tested ahead of the character set.
TEST_F(ArchivePage, PasswordChecksRunInOrder) {
    struct Case {
        const char* name;
        const char* stored;  // the rule's password, shown in both edits
        const char* password;
        const char* confirm;
        const char* message;  // null: saved as typed
    };
    const char* const length = "Password should contain minimum 3 or maximum 10 characters.";
    const char* const mismatch = "Passwords do not match, please try again.";
    const char* const unkept = "The password can hold only plain ASCII letters, digits, blanks and signs.";
    // The eleven-character password has to come from the store, because typing in the edit stops
    // at ten; its null columns leave both loaded edits untouched. The limit applies to the
    // password and not to the confirmation: ten characters confirmed by eleven is a mismatch.
    const Case cases[] = {
        {"nothing typed", "", "", "", "Please enter password."},
        {"no confirmation", "", "secret", "", "Please enter confirm password."},
        {"two characters", "", "ab", "ab", length},
        {"eleven characters stored", "abcdefghijk", nullptr, nullptr, length},
        {"a different confirmation", "", "secret", "secreT", mismatch},
        {"a longer confirmation", "", "abcdefghij", "abcdefghijk", mismatch},
        {"outside Windows-1252", "", "pass\u0142", "pass\u0142", unkept},
        {"blanks and a quote kept", "", " a\"b ", " a\"b ", nullptr},
        {"an accent the archiver cannot keep", "", "caf\u00e9", "caf\u00e9", unkept},
        {"the euro sign the archiver cannot keep", "", "\u20ac123", "\u20ac123", unkept},
        {"every printable ASCII character", "", "~!`{|}\\^_", "~!`{|}\\^_", nullptr},
        {"a length check before the character set", "", "\u0142\u0142", "\u0142\u0142", length},
    };
    for (const Case& c : cases) {
        SetUp();
        SessionFixture session;
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, zipped("", c.stored)))), 1);
        ScriptedMessageBoxes boxes;
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleArchivePage& page = toArchivePage(wizard);
            // A stored password ticks Protect on loading, and a click would then untick it.
            if (!*c.stored) click(page, IDC_PROTECT);
            ASSERT_EQ(page.IsDlgButtonChecked(IDC_PROTECT), 1) << c.name;
            if (c.password) {
                typeText(page.GetDlgItem(IDC_PASSWORD), QString::fromUtf8(c.password));
                typeText(page.GetDlgItem(IDC_CONFIRM_PASSWORD), QString::fromUtf8(c.confirm));
            }
            press(wizard, ID_WIZNEXT);
            // No message may contain the password. The empty case is left out because
            // QString::contains finds an empty string in any text.
            const QString password = page.GetDlgItemText(IDC_PASSWORD);
            for (const MessageBoxCall& call : boxes.calls())
                EXPECT_FALSE(!password.isEmpty() && call.text.contains(password))
                    << c.name << ": a box shows the password";
            if (c.message) {
                ASSERT_EQ(boxes.calls().size(), 1u) << c.name;
                EXPECT_EQ(boxes.calls()[0].text, QString::fromUtf8(c.message)) << c.name;
                EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
                EXPECT_EQ(wizard.GetActiveIndex(), 3) << c.name;
                // A refused password must leave the stored one in the rule.
                EXPECT_EQ(wizard.m_ruleInfo.archivePage.zipPassword, QString::fromUtf8(c.stored)) << c.name;
                // Of the messages in the table, just the one about the character set starts this
                // way; it must put the focus back in the password field.
                if (QString::fromUtf8(c.message).startsWith(QLatin1String("The password"))) {
                    EXPECT_TRUE(page.GetDlgItem(IDC_PASSWORD)->hasFocus());
                }
            } else {
                EXPECT_TRUE(boxes.calls().empty()) << c.name;
                EXPECT_EQ(wizard.GetActiveIndex(), 4) << c.name;
                // Leading and trailing blanks belong to the password, so " a\"b " is saved
                // untrimmed.
                EXPECT_EQ(wizard.m_ruleInfo.archivePage.zipPassword, QString::fromUtf8(c.password)) << c.name;
            }
        });
    }
}

// The limit acts while typing: of the eleven keys sent, ten stay in the field and the last one
// brings up a single message. The confirmation edit accepts more, which leaves the difference to
// be reported on Next.
TEST_F(ArchivePage, PasswordTypingStopsAtTenWithTheLengthMessage) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, zipped()))), 1);
    ScriptedMessageBoxes boxes;
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleArchivePage& page = toArchivePage(wizard);
        click(page, IDC_PROTECT);
        auto* edit = page.item<Edit>(IDC_PASSWORD);
        auto* confirm = page.item<Edit>(IDC_CONFIRM_PASSWORD);
        // Both edits must hide their characters.
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);
        typeInto(edit, QStringLiteral("abcdefghijk"));
        drainPosted();
        EXPECT_EQ(edit->text(), QStringLiteral("abcdefghij"));
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].text,
                  QStringLiteral("Length of password should be less than 10 characters."));
        EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
        typeInto(confirm, QStringLiteral("abcdefghijklmno"));
        EXPECT_EQ(confirm->text(), QStringLiteral("abcdefghijklmno")) << "the confirmation has no limit";
    });
}

// Walks through the choices in one wizard run, from no compression to a protected single zip and
// back, and checks after each step which controls are enabled and how the sample reads.
TEST_F(ArchivePage, EnablingFollowsTheChoicesAndTheSampleShowsTheZipName) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
    ScriptedMessageBoxes boxes;
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleArchivePage& page = toArchivePage(wizard);
        const auto enabled = [&](int id) { return ownEnabled(page.GetDlgItem(id)); };
        // The archive sample continues the one of the target page at index 2. That text has to end
        // with a slash, as the zip name is appended directly.
        const QString target = static_cast<Dialog*>(wizard.GetPage(2))->GetDlgItemText(IDC_FOLDER_SAMPLE);
        EXPECT_TRUE(target.endsWith(QLatin1Char('/'))) << target.toStdString();
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_DO_NOT_COMPRESS), 1);
        for (int id : std::initializer_list<int>{IDC_PROTECT, IDC_SINGLE_ZIP, IDC_EXCLUDED_TYPES,
                                                 IDC_MIN_COMPRESS_SIZE, IDC_ZIP_SAMPLE, IDC_ZIP_NAME,
                                                 IDC_DATE_FORMAT, IDC_PASSWORD})
            EXPECT_FALSE(enabled(id)) << id;
        // The sample is filled in even while it is disabled, and it shows one zip per attachment
        // named after the file.
        EXPECT_EQ(page.GetDlgItemText(IDC_ZIP_SAMPLE), target + QStringLiteral("%FileName%.zip/"));

        click(page, IDC_COMPRESS);
        for (int id : std::initializer_list<int>{IDC_PROTECT, IDC_SINGLE_ZIP, IDC_EXCLUDED_TYPES,
                                                 IDC_MIN_COMPRESS_SIZE, IDC_ZIP_SAMPLE, IDC_EXCLUDED_EXAMPLE,
                                                 IDC_MIN_COMPRESS_SPIN})
            EXPECT_TRUE(enabled(id)) << id;
        EXPECT_FALSE(enabled(IDC_ZIP_NAME));
        EXPECT_FALSE(enabled(IDC_PASSWORD));

        // A single zip needs a name, so the variable list opens up. The first sample uses the
        // sender name, which has no date, and the date format button therefore stays disabled.
        click(page, IDC_SINGLE_ZIP);
        EXPECT_TRUE(enabled(IDC_ZIP_NAME));
        EXPECT_FALSE(enabled(IDC_DATE_FORMAT));
        EXPECT_EQ(page.GetDlgItemText(IDC_ZIP_SAMPLE), target + QStringLiteral("%Message Sender Name%.zip/"));
        // The received date is the variable that brings the date format button to life.
        choose(page, IDC_ZIP_NAME, QStringLiteral("Message Received Date"));
        EXPECT_TRUE(enabled(IDC_DATE_FORMAT));
        EXPECT_EQ(page.GetDlgItemText(IDC_ZIP_SAMPLE),
                  target + QStringLiteral("%Message Received Date%.zip/"));
        EXPECT_EQ(page.item<Button>(IDC_DATE_FORMAT)->toolTip(), QStringLiteral("Select date format"));

        click(page, IDC_PROTECT);
        for (int id : std::initializer_list<int>{IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_CONFIRM_LABEL,
                                                 IDC_CONFIRM_PASSWORD})
            EXPECT_TRUE(enabled(id)) << id;

        // Single zip, the received date and Protect were all chosen above, yet the controls that
        // depend on them have to be disabled as well once compression is off.
        click(page, IDC_DO_NOT_COMPRESS);
        for (int id : std::initializer_list<int>{IDC_PROTECT, IDC_ZIP_NAME, IDC_DATE_FORMAT, IDC_PASSWORD,
                                                 IDC_CONFIRM_PASSWORD})
            EXPECT_FALSE(enabled(id)) << id;
    });
    EXPECT_TRUE(boxes.calls().empty());
}

// The rule starts with a sender name variable and a date format beside it. Changing the variable
// to the received date keeps the stored "yyyy-mm-dd"; changing it to the subject or the sender
// address saves an empty format.
TEST_F(ArchivePage, DateFormatIsKeptOnlyWithTheReceivedDate) {
    struct Case {
        const char* variable;
        const char* saved;
    };
    const Case cases[] = {
        {"Message Received Date", "yyyy-mm-dd"},
        {"Message Subject", ""},
        {"Message Sender Email", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        SessionFixture session;
        ST_ARCHIVE_PAGE stored = zipped();
        stored.zipNameVariable = QStringLiteral("Message Sender Name");
        stored.dateFormat = QStringLiteral("yyyy-mm-dd");
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleArchivePage& page = toArchivePage(wizard);
            // A stored variable name is what makes the page load with the single zip box ticked.
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_SINGLE_ZIP), 1);
            choose(page, IDC_ZIP_NAME, QString::fromLatin1(c.variable));
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), 4);
        });
        EXPECT_EQ(sheet.m_ruleInfo.archivePage.zipNameVariable, QString::fromLatin1(c.variable));
        EXPECT_EQ(sheet.m_ruleInfo.archivePage.dateFormat, QString::fromLatin1(c.saved)) << c.variable;
    }
}

// With compression off, Next changes the choice and leaves the other zip fields of the rule as
// they were loaded.
TEST_F(ArchivePage, NotCompressingKeepsTheOtherZipFieldsUnchecked) {
    SessionFixture session;
    // "not a list" would be refused if the types were checked, so passing without a message proves
    // that the checks are skipped.
    ST_ARCHIVE_PAGE stored = zipped("not a list", "secret");
    stored.zipNameVariable = QStringLiteral("Message Subject");
    stored.minSizeKb = 40;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
    ScriptedMessageBoxes boxes;
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleArchivePage& page = toArchivePage(wizard);
        click(page, IDC_DO_NOT_COMPRESS);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 4);
    });
    EXPECT_TRUE(boxes.calls().empty());
    ST_ARCHIVE_PAGE expected = stored;
    expected.compress = 0;
    const ST_ARCHIVE_PAGE& saved = sheet.m_ruleInfo.archivePage;
    EXPECT_EQ(saved.compress, 0);
    EXPECT_EQ(saved.zipNameVariable, expected.zipNameVariable);
    EXPECT_EQ(saved.zipPassword, expected.zipPassword);
    EXPECT_EQ(saved.minSizeKb, expected.minSizeKb);
    EXPECT_EQ(saved.excludedFileTypes, expected.excludedFileTypes);
}

// The size is held between 5 and 104857600, but not until the field is left or Next is pressed.
// Clamping on each key would spoil ordinary input: the "1" that begins "12" is already below 5.
TEST_F(ArchivePage, MinimumSizeIsClampedWhenTheFieldIsLeft) {
    struct Case {
        const char* typed;
        const char* afterLeaving;
        std::int32_t saved;
    };
    const Case cases[] = {
        {"12", "12", 12},
        {"100", "100", 100},
        {"3", "5", 5},
        {"0", "5", 5},
        {"104857600", "104857600", 104857600},
        {"999999999", "104857600", 104857600},
    };
    for (const Case& c : cases) {
        SetUp();
        SessionFixture session;
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, zipped()))), 1);
        ScriptedMessageBoxes boxes;
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleArchivePage& page = toArchivePage(wizard);
            QWidget* edit = page.GetDlgItem(IDC_MIN_COMPRESS_SIZE);
            typeInto(edit, QString::fromLatin1(c.typed));
            EXPECT_EQ(page.GetDlgItemText(IDC_MIN_COMPRESS_SIZE), QString::fromLatin1(c.typed))
                << "typing is left alone";
            leave(edit);
            EXPECT_EQ(page.GetDlgItemText(IDC_MIN_COMPRESS_SIZE), QString::fromLatin1(c.afterLeaving))
                << c.typed;
            // Typed again and Next pressed straight from the field.
            typeInto(edit, QString::fromLatin1(c.typed));
            // The field has not been left by Tab this time, so Next has to apply the limits
            // itself: a typed 3 is saved as 5, and 999999999 as 104857600.
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), 4);
        });
        EXPECT_TRUE(boxes.calls().empty()) << c.typed;
        EXPECT_EQ(sheet.m_ruleInfo.archivePage.minSizeKb, c.saved) << c.typed;
    }
}

// An empty field is acceptable while the user is retyping and is reported on leaving it. The value
// is emptied twice, and the first time a digit follows without any message.
TEST_F(ArchivePage, AnEmptiedMinimumSizeGetsTheFrameworkMessage) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, zipped()))), 1);
    ScriptedMessageBoxes boxes;
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleArchivePage& page = toArchivePage(wizard);
        QWidget* edit = page.GetDlgItem(IDC_MIN_COMPRESS_SIZE);
        typeInto(edit, QString());
        EXPECT_TRUE(boxes.calls().empty()) << "emptying the field to retype it says nothing";
        typeInto(edit, QStringLiteral("7"));
        EXPECT_TRUE(boxes.calls().empty());
        typeInto(edit, QString());
        leave(edit);
        ASSERT_EQ(boxes.calls().size(), 1u);
        // The text comes from the data exchange layer and not from the page.
        EXPECT_EQ(boxes.calls()[0].text, ddx::kPositiveInteger);
        EXPECT_EQ(wizard.GetActiveIndex(), 3);
    });
}

// Edits a rule on the page, stores the result, reads it back and opens it in a second wizard,
// where pressing Next without a change must give the same rule again.
TEST_F(ArchivePage, EditedRuleSurvivesTheStoreAndShowsAgain) {
    struct Case {
        const char* name;
        bool singleZip;
        const char* variable;
        const char* password;
    };
    const Case cases[] = {
        {"one named zip with a password", true, "Message Received Date", " a\"b c "},
        {"a zip per attachment", false, nullptr, "p~ss w0rd"},
        {"no password", true, "Message Subject", nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        SessionFixture session;
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleArchivePage& page = toArchivePage(wizard);
            click(page, IDC_COMPRESS);
            if (c.singleZip) {
                click(page, IDC_SINGLE_ZIP);
                choose(page, IDC_ZIP_NAME, QString::fromLatin1(c.variable));
            }
            if (c.password) {
                click(page, IDC_PROTECT);
                typeText(page.GetDlgItem(IDC_PASSWORD), QString::fromUtf8(c.password));
                typeText(page.GetDlgItem(IDC_CONFIRM_PASSWORD), QString::fromUtf8(c.password));
            }
            typeInto(page.GetDlgItem(IDC_MIN_COMPRESS_SIZE), QStringLiteral("12"));
            typeInto(page.GetDlgItem(IDC_EXCLUDED_TYPES), QStringLiteral("<*.zip> <*.rar>"));
            press(wizard, ID_WIZNEXT);
            ASSERT_EQ(wizard.GetActiveIndex(), 4) << c.name;
        });
        // Works on a copy, so the sheet's own rule stays as the wizard left it.
        ST_RULE_INFO edited = sheet.m_ruleInfo;
        CRuleDatabase database(m_folder.path());
        ASSERT_EQ(database.AddRule(edited), 1) << c.name;
        const ST_RULE_INFO stored = readRule(edited.generalPage.ruleId);
        // Copied after AddRule, so anything that call writes into edited is part of the
        // expectation too.
        ST_RULE_INFO expected = edited;
        // With a zip per attachment the name variable and the date format are expected to read
        // back empty, whatever the page left in the rule.
        if (!c.singleZip) {
            expected.archivePage.zipNameVariable.clear();
            expected.archivePage.dateFormat.clear();
        }
        expectSameRule(stored, expected);
        // For the case without a password the pointer is null; fromUtf8 turns that into a null
        // string, which compares equal to an empty one.
        EXPECT_EQ(stored.archivePage.zipPassword, QString::fromUtf8(c.password)) << c.name;

        CVelkoRuleSheet again(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(again.LoadRule(edited.generalPage.ruleId), 1);
        runWizard(again, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleArchivePage& page = toArchivePage(wizard);
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_COMPRESS), 1);
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_SINGLE_ZIP), c.singleZip ? 1 : 0);
            // The Protect box has no value of its own here: it is expected to be ticked exactly
            // when a password was stored.
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_PROTECT), c.password ? 1 : 0);
            EXPECT_EQ(page.GetDlgItemText(IDC_PASSWORD), QString::fromUtf8(c.password));
            EXPECT_EQ(page.GetDlgItemText(IDC_CONFIRM_PASSWORD), QString::fromUtf8(c.password));
            EXPECT_EQ(page.GetDlgItemText(IDC_MIN_COMPRESS_SIZE), QStringLiteral("12"));
            EXPECT_EQ(page.GetDlgItemText(IDC_EXCLUDED_TYPES), QStringLiteral("<*.zip> <*.rar>"));
            if (c.singleZip) {
                EXPECT_EQ(page.item<ComboBox>(IDC_ZIP_NAME)->currentText(), QString::fromLatin1(c.variable));
            }
            press(wizard, ID_WIZNEXT);
        });
        expectSameRule(again.m_ruleInfo, expected);
    }
}

// The page leaves password, types and size in the rule when compression is switched off, but the
// store does not return them. After reading back, the whole archive part equals a default one.
TEST_F(ArchivePage, NotCompressingSurvivesTheStoreAsTheChoiceAlone) {
    SessionFixture session;
    ST_ARCHIVE_PAGE stored = zipped("<*.zip>", "secret");
    stored.zipNameVariable = QStringLiteral("Message Received Date");
    stored.dateFormat = QStringLiteral("yyyy-mm-dd");
    stored.minSizeKb = 40;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleArchivePage& page = toArchivePage(wizard);
        click(page, IDC_DO_NOT_COMPRESS);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 4);
    });
    ST_RULE_INFO edited = sheet.m_ruleInfo;
    EXPECT_EQ(edited.archivePage.zipPassword, QStringLiteral("secret")) << "the page leaves the rest alone";
    CRuleDatabase database(m_folder.path());
    ASSERT_EQ(database.AddRule(edited), 1);
    ST_RULE_INFO expected = edited;
    // The default part stands for what is left: no password, no types, no variable and the default
    // size.
    expected.archivePage = ST_ARCHIVE_PAGE();
    expectSameRule(readRule(edited.generalPage.ruleId), expected);

    CVelkoRuleSheet again(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(again.LoadRule(edited.generalPage.ruleId), 1);
    runWizard(again, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleArchivePage& page = toArchivePage(wizard);
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_DO_NOT_COMPRESS), 1);
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_PROTECT), 0);
        EXPECT_EQ(page.GetDlgItemText(IDC_PASSWORD), QString());
        // The 40 from the first rule is gone and the default size shows as 5.
        EXPECT_EQ(page.GetDlgItemText(IDC_MIN_COMPRESS_SIZE), QStringLiteral("5"));
        EXPECT_EQ(page.GetDlgItemText(IDC_EXCLUDED_TYPES), QString());
        press(wizard, ID_WIZNEXT);
    });
    expectSameRule(again.m_ruleInfo, expected);
}

// Checks that a loaded password is masked on screen and then saves a picture of the wizard with
// this page showing.
TEST_F(ArchivePage, RendersWithAStoredPasswordMasked) {
    SessionFixture session;
    ST_ARCHIVE_PAGE stored = zipped("<*.zip><*.rar>", "secret");
    stored.zipNameVariable = QStringLiteral("Message Received Date");
    stored.minSizeKb = 12;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleArchivePage& page = toArchivePage(wizard);
        // Builds six copies of the first displayed character, one for each letter of "secret", so
        // the display must be one repeated mask character of the right length.
        EXPECT_EQ(page.item<Edit>(IDC_PASSWORD)->displayText(),
                  QString(6, page.item<Edit>(IDC_PASSWORD)->displayText().at(0)));
        EXPECT_NE(page.item<Edit>(IDC_PASSWORD)->displayText(), QStringLiteral("secret"));
        const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
        // Saving an image does not create folders, so the path is made first.
        QDir().mkpath(dir);
        // The file name is fixed, so each run replaces the previous picture; save returns false
        // when the file cannot be written, which fails the test.
        EXPECT_TRUE(wizard.grab().toImage().save(dir + QStringLiteral("/rule-wizard-archive-page.png")));
    });
}

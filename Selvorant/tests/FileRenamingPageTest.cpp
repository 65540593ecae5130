/*
 * Drives the rule wizard's file renaming page with mouse and key events and checks both what the
 * page shows at once and which values end up in the rule. The first four tests store a rule,
 * reopen it by id through runOnRenamingPage, act on wizard page 4 and then inspect m_rule, the
 * copy taken once the wizard has closed. The last two run the wizard themselves, because they also
 * act on the source, target or archive pages, and read the sheet's own m_ruleInfo. Dialogs opened
 * from the page are answered by scripts handed over beforehand.
 */
#include <QDir>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/DlgRenamingInstanceList.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoCounterFormat.h"
#include "Selvorant/VelkoDateFormat.h"
#include "Selvorant/VelkoRuleFileRenamingPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "Selvorant/VelkoRuleTargetPage.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;

namespace {

class FileRenamingPage : public RuleWindowsTest {
public:
    // The target path is built on m_folder, which is inherited, so the base SetUp runs first. A
    // target that cannot be made ends the set-up here.
    void SetUp() override {
        RuleWindowsTest::SetUp();
        m_target = m_folder.filePath(QStringLiteral("saved"));
        ASSERT_TRUE(QDir().mkpath(m_target));
    }
    // A stored rule with a source and a target, and the given renaming part.
    int storedRule(const ST_FILE_RENAMING_PAGE& renaming) {
        ST_RULE_INFO rule;
        // The running number keeps names apart when one test stores several rules: "Renamed 1",
        // then "Renamed 2".
        rule.generalPage.ruleName = QStringLiteral("Renamed %1").arg(++m_count);
        rule.sourceFolders = {m_session.sourceFolder(QStringLiteral("Archive\\Old Mail"))};
        rule.targetPage.targetFolder = m_target;
        rule.fileRenamingPage = renaming;
        return addRule(rule);
    }
    // Opens the stored rule, walks to the renaming page, lets the user function act there and
    // leaves the outcome in m_rule. The nested scripts serve the dialogs that the user function
    // opens. A failed load returns from this helper only, so the calling test goes on with m_rule
    // as it was before.
    void runOnRenamingPage(int ruleId,
                           const std::function<void(CVelkoRuleSheet&, CVelkoRuleFileRenamingPage&)>& user,
                           std::vector<Dialog::ModalScript> nested = {}) {
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_NE(sheet.LoadRule(ruleId), 0);
        runWizard(
            sheet,
            [&](CVelkoRuleSheet& wizard) {
                while (wizard.GetActiveIndex() < 4) {
                    // The index is compared around each Next, because a page that refuses to be
                    // left would otherwise keep this loop running forever. The failed assertion
                    // leaves just the lambda, so the user function is then not called.
                    const int before = wizard.GetActiveIndex();
                    press(wizard, ID_WIZNEXT);
                    ASSERT_NE(wizard.GetActiveIndex(), before) << "stuck on page " << before;
                }
                // The cast is unchecked and relies on index 4 being the renaming page; a change in
                // the page order has to be followed here and in the loop above.
                user(wizard, *static_cast<CVelkoRuleFileRenamingPage*>(wizard.GetActivePage()));
            },
            std::move(nested));
        // The sheet is local to this helper, so the result is copied out for checks made after it
        // is gone.
        m_rule = sheet.m_ruleInfo;
    }
    // On the button itself: a click right of its text misses it.
    static void clickRadio(Dialog& page, int id) {
        QWidget* radio = page.GetDlgItem(id);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    // Reaches the wanted entry by a key press from its neighbour, so that the last change comes
    // from the user and not from code. Index 2 is set to 1 and moved Down; index 0 has no entry
    // above it, so it is set to 1 and moved Up.
    static void chooseValue(CVelkoRuleFileRenamingPage& page, int index) {
        auto* combo = page.item<ComboBox>(IDC_MESSAGE_VALUE);
        combo->setFocus();
        combo->setCurrentIndex(index == 0 ? 1 : index - 1);
        QTest::keyClick(combo, index == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), index);
    }

    SessionFixture m_session;
    QString m_target;
    // Holds the result of the latest run on the renaming page; the next run overwrites it.
    ST_RULE_INFO m_rule;
    int m_count = 0;
};

}  // namespace

TEST_F(FileRenamingPage, OneMessageValueNamesTheFile) {
    struct Case {
        int value;
        const char* variable;
        const char* dateFormat;
    };
    // The value is the position in the combo box. The expected "mm/dd/yy" is entry 3 of the date
    // dialog, picked by the script below; the sender name has no date, so its stored format stays
    // empty.
    const Case cases[] = {{0, "Message Sender Name", ""}, {2, "Message Received Date", "mm/dd/yy"}};
    for (const Case& c : cases) {
        const int id = storedRule({});
        runOnRenamingPage(id,
                          [&](CVelkoRuleSheet& wizard, CVelkoRuleFileRenamingPage& page) {
                              EXPECT_EQ(page.GetDlgItemText(IDC_FILE_NAME_SAMPLE),
                                        m_target + QStringLiteral("/%File Name%.%File Type%"));
                              EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_MESSAGE_VALUE)));
                              clickRadio(page, IDC_MODE_MESSAGE_VALUE);
                              EXPECT_TRUE(ownEnabled(page.GetDlgItem(IDC_MESSAGE_VALUE)));
                              chooseValue(page, c.value);
                              EXPECT_EQ(ownEnabled(page.GetDlgItem(IDC_DATE_FORMAT)), c.value == 2);
                              EXPECT_EQ(page.GetDlgItemText(IDC_FILE_NAME_SAMPLE),
                                        m_target + QStringLiteral("/%") + QString::fromLatin1(c.variable) +
                                            QStringLiteral("%.%File Type%"));
                              // The dialog is opened just for the date value, so in the sender
                              // case the script has nothing to answer.
                              if (c.value == 2) press(page, IDC_DATE_FORMAT);
                              press(wizard, ID_WIZNEXT);
                          },
                          {[](Dialog& d) {
                              static_cast<CVelkoDateFormat&>(d).m_comboDatePattern->SetCurSel(3);
                              press(d, IDOK);
                          }});
        EXPECT_EQ(m_rule.fileRenamingPage.renamingMode, 1);
        EXPECT_EQ(m_rule.fileRenamingPage.nameVariables, QStringList{QString::fromLatin1(c.variable)});
        EXPECT_EQ(m_rule.fileRenamingPage.dateFormat, QString::fromLatin1(c.dateFormat));
    }
}

TEST_F(FileRenamingPage, AStoredValueNotInTheListShowsTheFirst) {
    // Mode 1 with a variable the combo box does not offer, followed by the date format, the
    // counter format and the choice for existing files.
    const int id = storedRule({1, {QStringLiteral("Sender Email")}, QString(), QStringLiteral("%02d"), 0});
    runOnRenamingPage(id, [&](CVelkoRuleSheet& wizard, CVelkoRuleFileRenamingPage& page) {
        EXPECT_TRUE(page.IsDlgButtonChecked(IDC_MODE_MESSAGE_VALUE));
        EXPECT_EQ(page.item<ComboBox>(IDC_MESSAGE_VALUE)->currentText(), "Message Sender Name");
        // Nothing is changed by hand, yet leaving the page with Next replaces "Sender Email" by
        // the entry shown.
        press(wizard, ID_WIZNEXT);
    });
    EXPECT_EQ(m_rule.fileRenamingPage.nameVariables, QStringList{QStringLiteral("Message Sender Name")});
}

TEST_F(FileRenamingPage, VariablesBuildTheNameAndNoneGivesTheMessageFolder) {
    const int id = storedRule({0, {}, QStringLiteral("mm/dd/yyyy"), QStringLiteral("%02d"), 0});
    runOnRenamingPage(id,
                      [&](CVelkoRuleSheet& wizard, CVelkoRuleFileRenamingPage& page) {
                          clickRadio(page, IDC_MODE_VARIABLES);
                          press(page, IDC_SELECT_VARIABLES);
                          // The script includes only "File Name"; "Message Folder" is already
                          // among the chosen ones. Each name is wrapped in percent signs and
                          // followed by a blank, and that last blank also appears in the sample,
                          // just before ".%File Type%".
                          EXPECT_EQ(page.GetDlgItemText(IDC_VARIABLES_TEXT), "%Message Folder% %File Name% ");
                          EXPECT_EQ(page.GetDlgItemText(IDC_FILE_NAME_SAMPLE),
                                    m_target + QStringLiteral("/%Message Folder% %File Name% .%File Type%"));
                          press(wizard, ID_WIZNEXT);
                      },
                      {[](Dialog& d) {
                          auto& chooser = static_cast<CDlgRenamingInstanceList&>(d);
                          // The row is looked up by its exact text, so the test does not depend on
                          // the order of the available variables.
                          chooser.m_listAvailable->SetCurSel(
                              chooser.m_listAvailable->FindStringExact(-1, QStringLiteral("File Name")));
                          press(chooser, IDC_INCLUDE);
                          press(chooser, IDOK);
                      }});
    EXPECT_EQ(m_rule.fileRenamingPage.renamingMode, 2);
    EXPECT_EQ(m_rule.fileRenamingPage.nameVariables,
              QStringList({QStringLiteral("Message Folder"), QStringLiteral("File Name")}));
    // Neither chosen variable is a date, but in mode 2 the stored date format is still expected to
    // survive.
    EXPECT_EQ(m_rule.fileRenamingPage.dateFormat, "mm/dd/yyyy") << "a date variable counts as used";

    // Mode 2 with no variables at all: passing the page must not store an empty name, so "Message
    // Folder" is filled in.
    const int empty = storedRule({2, {}, QString(), QString(), 0});
    runOnRenamingPage(
        empty, [&](CVelkoRuleSheet& wizard, CVelkoRuleFileRenamingPage&) { press(wizard, ID_WIZNEXT); });
    EXPECT_EQ(m_rule.fileRenamingPage.nameVariables, QStringList{QStringLiteral("Message Folder")});
}

TEST_F(FileRenamingPage, TheCounterFormatGoesWithAppendingACount) {
    struct Case {
        int radio;
        int ifFileExists;
        const char* stored;
    };
    // The format is picked before the radio button is clicked, so the page shows "%04x" in all
    // three cases. Only appending a count (0) stores it; the other two choices store an empty
    // format.
    const Case cases[] = {{IDC_APPEND_COUNT, 0, "%04x"}, {IDC_DO_NOT_SAVE, 1, ""}, {IDC_OVERWRITE, 2, ""}};
    for (const Case& c : cases) {
        const int id = storedRule({});
        runOnRenamingPage(id,
                          [&](CVelkoRuleSheet& wizard, CVelkoRuleFileRenamingPage& page) {
                              EXPECT_EQ(page.GetDlgItemText(IDC_COUNTER_FORMAT_TEXT), "%02d");
                              press(page, IDC_SELECT_COUNTER_FORMAT);
                              EXPECT_EQ(page.GetDlgItemText(IDC_COUNTER_FORMAT_TEXT), "%04x");
                              clickRadio(page, c.radio);
                              EXPECT_EQ(ownEnabled(page.GetDlgItem(IDC_SELECT_COUNTER_FORMAT)),
                                        c.ifFileExists == 0);
                              press(wizard, ID_WIZNEXT);
                          },
                          {[](Dialog& d) {
                              static_cast<CVelkoCounterFormat&>(d).m_comboCounterFormat->SetCurSel(3);
                              press(d, IDOK);
                          }});
        EXPECT_EQ(m_rule.fileRenamingPage.ifFileExists, c.ifFileExists);
        EXPECT_EQ(m_rule.fileRenamingPage.counterFormat, QString::fromLatin1(c.stored));
    }
}

TEST_F(FileRenamingPage, AWalkToFinishStoresTheTargetAndRenamingParts) {
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    // This test stores no rule beforehand and loads id 0, so the source, target and renaming
    // choices are made on the pages below.
    ASSERT_EQ(sheet.LoadRule(0), 1);
    const int result = runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        press(wizard, ID_WIZNEXT);
        CVelkoRuleSourcePage& source = *wizard.GetSourcePage();
        clickStateIcon(source.m_treeCtrl,
                       findItem(source.m_treeCtrl, QStringLiteral("Personal Folders\\Inbox")));
        press(wizard, ID_WIZNEXT);
        auto& target = *static_cast<CVelkoRuleTargetPage*>(wizard.GetActivePage());
        typeInto(target.GetDlgItem(IDC_TARGET_FOLDER), m_target);
        QTest::mouseClick(target.GetDlgItem(IDC_CREATE_SUB_FOLDER), Qt::LeftButton);
        press(target, IDC_INCLUDE);  // the first variable, "Message Folder"
        press(wizard, ID_WIZNEXT);
        press(wizard, ID_WIZNEXT);
        auto& renaming = *static_cast<CVelkoRuleFileRenamingPage*>(wizard.GetActivePage());
        // The sub folder variable chosen on the target page becomes a folder level between the
        // target and the file name.
        EXPECT_EQ(renaming.GetDlgItemText(IDC_FILE_NAME_SAMPLE),
                  m_target + QStringLiteral("/%Message Folder%/%File Name%.%File Type%"));
        clickRadio(renaming, IDC_MODE_MESSAGE_VALUE);
        // Entry 3 is "Message Subject", as the stored name variable shows further down.
        chooseValue(renaming, 3);
        clickRadio(renaming, IDC_OVERWRITE);
        while (wizard.GetActiveIndex() < 8) press(wizard, ID_WIZNEXT);
        press(wizard, ID_WIZFINISH);
    });
    ASSERT_EQ(result, ID_WIZFINISH);
    // AddRule works on this copy, whose ruleId is then used to read the rule back for the full
    // comparison.
    ST_RULE_INFO made = sheet.m_ruleInfo;
    {
        CRuleDatabase database(m_folder.path());
        ASSERT_EQ(database.AddRule(made), 1);
    }
    EXPECT_EQ(made.targetPage.subFolderVariables, QStringList{QStringLiteral("Message Folder")});
    EXPECT_EQ(made.fileRenamingPage.nameVariables, QStringList{QStringLiteral("Message Subject")});
    EXPECT_EQ(made.fileRenamingPage.ifFileExists, 2);
    expectSameRule(made, readRule(made.generalPage.ruleId));
}

TEST_F(FileRenamingPage, TheZipArchiveChoiceHidesTheIfExistsChoiceAndLeadsTheSample) {
    ST_FILE_RENAMING_PAGE renaming;
    // Starts from overwrite, the choice that must give way once a zip archive is selected.
    renaming.ifFileExists = 2;
    const int id = storedRule(renaming);
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(id), 1);
    const int ifExists[] = {IDC_IF_FILE_EXISTS_GROUP, IDC_APPEND_COUNT, IDC_DO_NOT_SAVE, IDC_OVERWRITE};
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        for (int i = 0; i < 3; ++i) press(wizard, ID_WIZNEXT);
        ASSERT_EQ(wizard.GetActiveIndex(), 3);
        auto& archive = *static_cast<Dialog*>(wizard.GetPage(3));
        // This sample already ends with the separator, so the expected texts below append to it
        // without adding a slash.
        const QString target = static_cast<Dialog*>(wizard.GetPage(2))->GetDlgItemText(IDC_FOLDER_SAMPLE);
        clickRadio(archive, IDC_COMPRESS);
        clickRadio(archive, IDC_SINGLE_ZIP);
        press(wizard, ID_WIZNEXT);
        ASSERT_EQ(wizard.GetActiveIndex(), 4);
        // This page and the archive page are used again after going Back and Next, so the sheet
        // must keep the same page objects throughout the run.
        auto& page = *static_cast<CVelkoRuleFileRenamingPage*>(wizard.GetActivePage());
        const QString zipSample = archive.GetDlgItemText(IDC_ZIP_SAMPLE);
        EXPECT_EQ(zipSample, target + QStringLiteral("%Message Sender Name%.zip/"));
        // isHidden reads the control's own hidden state, so the result does not depend on whether
        // its parent is on screen.
        for (int control : ifExists) EXPECT_TRUE(page.GetDlgItem(control)->isHidden()) << control;
        EXPECT_FALSE(page.GetDlgItem(IDC_ZIP_COUNT_NOTE)->isHidden());
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_APPEND_COUNT), 1) << "a stored overwrite gives way to a count";
        EXPECT_TRUE(ownEnabled(page.GetDlgItem(IDC_SELECT_COUNTER_FORMAT)));
        EXPECT_EQ(page.GetDlgItemText(IDC_FILE_NAME_SAMPLE),
                  zipSample + QStringLiteral("%File Name%.%File Type%"));

        // Going back and turning compression off must undo the switch: the choices return, the
        // note disappears and the zip part drops out of the sample.
        press(wizard, ID_WIZBACK);
        clickRadio(archive, IDC_DO_NOT_COMPRESS);
        press(wizard, ID_WIZNEXT);
        ASSERT_EQ(wizard.GetActiveIndex(), 4);
        for (int control : ifExists) EXPECT_FALSE(page.GetDlgItem(control)->isHidden()) << control;
        EXPECT_TRUE(page.GetDlgItem(IDC_ZIP_COUNT_NOTE)->isHidden());
        EXPECT_EQ(page.GetDlgItemText(IDC_FILE_NAME_SAMPLE),
                  target + QStringLiteral("%File Name%.%File Type%"));

        // Compression is turned on once more and the renaming page is left with Next, so the
        // stored values come from the zip state.
        press(wizard, ID_WIZBACK);
        clickRadio(archive, IDC_COMPRESS);
        press(wizard, ID_WIZNEXT);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 5);
    });
    // The stored 2 has become 0 with the "%02d" format, although Finish was not pressed.
    EXPECT_EQ(sheet.m_ruleInfo.fileRenamingPage.ifFileExists, 0);
    EXPECT_EQ(sheet.m_ruleInfo.fileRenamingPage.counterFormat, QStringLiteral("%02d"));
    EXPECT_EQ(sheet.m_ruleInfo.archivePage.compress, 1);
}

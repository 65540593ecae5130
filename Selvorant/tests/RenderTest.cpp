// Draws each page of the rule wizard and each picker and option dialog into PNG files of the
// build folder, so anyone can look at them.
#include <QDir>
#include <QFile>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/DlgCSVFileSelectName.h"
#include "Selvorant/DlgFileSize.h"
#include "Selvorant/DlgPickRule.h"
#include "Selvorant/DlgRenamingInstanceList.h"
#include "Selvorant/DlgUniqueRuleName.h"
#include "Selvorant/RestoreAttachmentFolderDlg.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoAdd.h"
#include "Selvorant/VelkoAddCategory.h"
#include "Selvorant/VelkoAddProcessContaint.h"
#include "Selvorant/VelkoCounterFormat.h"
#include "Selvorant/VelkoDateFormat.h"
#include "Selvorant/VelkoEditTemplate.h"
#include "Selvorant/VelkoMessageFolder.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;

namespace {

// Renders the widget off its own paint code rather than from the screen. The checks are EXPECT, so
// one picture that can't be drawn or written fails the test but lets the remaining ones still be
// made.
void save(QWidget& window, const QString& name) {
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    // mkpath also succeeds when the folder is already there, so it can run for each picture.
    QDir().mkpath(dir);
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // QImage takes the format from the file suffix, so the name passed in has to end in ".png".
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

// Callers name D explicitly because it can't be deduced from a lambda passed for the std::function
// parameter.
template <class D>
void render(D& dialog, const QString& name, std::function<void(D&)> arrange = {}) {
    // The script must be in place before DoModal, which runs it. Its references stay valid because
    // DoModal returns before this function's arguments go away.
    ScriptedModalRuns runs({[&](Dialog& d) {
        d.show();
        // An empty std::function tests as false, and calling one would throw. The cast holds
        // because the dialog being run is the D that was passed in.
        if (arrange) arrange(static_cast<D&>(d));
        // Work posted by showing or arranging the dialog has to be handled first, or the picture
        // would show the state before it.
        drainPosted();
        save(d, name);
    }});
    dialog.DoModal();
}

}  // namespace

// Walks one wizard from page to page, filling in a few controls before each picture. The pages
// share the same sheet, so the order of the presses decides which page is active when a picture is
// taken.
TEST_F(RuleWindowsTest, RendersTheWizardPages) {
    applyVisualManagerLook();
    SessionFixture session;
    addRule(QStringLiteral("New Rule"));
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    // Index 0 is the rule added two lines above; without it the pages would have nothing to show,
    // so a failure ends the test here.
    ASSERT_EQ(sheet.LoadRule(0), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        QTest::mouseClick(wizard.GetGeneralPage()->GetDlgItem(IDC_AUTOMATIC_PROCESSING), Qt::LeftButton);
        save(wizard, QStringLiteral("rule-wizard-general.png"));
        press(wizard, ID_WIZNEXT);
        CVelkoRuleSourcePage& source = *wizard.GetSourcePage();
        // Each backslash separates two folder levels. The two paths start at different roots, so
        // the picture shows ticks in both branches.
        for (const char* path : {"Personal Folders\\Inbox\\Projects", "Archive\\Old Mail"})
            clickStateIcon(source.m_treeCtrl, findItem(source.m_treeCtrl, QString::fromLatin1(path)));
        save(wizard, QStringLiteral("rule-wizard-source.png"));
        press(wizard, ID_WIZNEXT);
        // This page is reached as the active one, and the unchecked cast relies on exactly two
        // Next presses having been made.
        CPropertyPageExGen& target = *static_cast<CPropertyPageExGen*>(wizard.GetActivePage());
        typeInto(target.GetDlgItem(IDC_TARGET_FOLDER), m_folder.path());
        // The sub folder option is clicked before Include is pressed twice, so the picture has the
        // result of both presses.
        QTest::mouseClick(target.GetDlgItem(IDC_CREATE_SUB_FOLDER), Qt::LeftButton);
        press(target, IDC_INCLUDE);
        press(target, IDC_INCLUDE);
        save(wizard, QStringLiteral("rule-wizard-target.png"));
        press(wizard, ID_WIZNEXT);
        save(wizard, QStringLiteral("rule-wizard-archive.png"));
        press(wizard, ID_WIZNEXT);
        CPropertyPageExGen& renaming = *static_cast<CPropertyPageExGen*>(wizard.GetActivePage());
        QTest::mouseClick(renaming.GetDlgItem(IDC_MODE_MESSAGE_VALUE), Qt::LeftButton);
        save(wizard, QStringLiteral("rule-wizard-file-renaming.png"));
        while (wizard.GetActiveIndex() < 8) press(wizard, ID_WIZNEXT);
        // The loop above stops at index 8, the ninth page counted from 0. The pages between file
        // renaming and this one are passed without a picture.
        save(wizard, QStringLiteral("rule-wizard-other.png"));
    });
}

// Each dialog gets its values before render, which shows it at once; what needs existing controls,
// such as a row click or typed text, goes into the arrange function instead.
TEST_F(RuleWindowsTest, RendersThePickerAndOptionDialogs) {
    applyVisualManagerLook();
    // Two rules are needed because the picker's second row, index 1, is clicked below.
    addRule(QStringLiteral("Invoices"), QStringLiteral("/srv/mail/invoices"));
    addRule(QStringLiteral("Reports"), QStringLiteral("/srv/mail/reports"));
    CDlgPickRule picker;
    render<CDlgPickRule>(picker, QStringLiteral("rule-picker.png"),
                         [](CDlgPickRule& d) { clickListRow(d.m_listCtrl, 1); });
    CDlgUniqueRuleName name;
    name.SetExistingNames({QStringLiteral("New Rule")});
    render<CDlgUniqueRuleName>(name, QStringLiteral("rule-name.png"));
    CDlgFileSize size;
    size.m_nMinSizeKb = 10;
    size.m_nMaxSizeKb = 2048;
    render<CDlgFileSize>(size, QStringLiteral("file-size.png"));
    // The folder is deleted with this object, so it has to outlive the CSV dialog that is given a
    // path inside it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("senders.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines cover a bare address, a name with a comma before its address, an empty line and
    // another bare address.
    file.write("ann@example.com\nBob Baker, bob@example.com\n\ncarol@example.com\n");
    // Closing flushes the buffered text to disk before the dialog is given the path.
    file.close();
    CDlgCSVFileSelectName csv;
    csv.SetFilePath(path);
    render<CDlgCSVFileSelectName>(csv, QStringLiteral("csv-select-name.png"),
                                  [](CDlgCSVFileSelectName& d) { clickListRow(d.m_listCtrl, 1); });
    CVelkoEditTemplate editTemplate;
    render<CVelkoEditTemplate>(editTemplate, QStringLiteral("edit-template.png"));
    CVelkoDateFormat date;
    date.m_strDatePattern = QStringLiteral("aa,dd bb,yy  HH:MM:SS");
    render<CVelkoDateFormat>(date, QStringLiteral("date-format.png"));
    CVelkoCounterFormat counter;
    // In printf notation this pads to four digits, so 7 reads 0007.
    counter.m_strCounterFormat = QStringLiteral("%04d");
    render<CVelkoCounterFormat>(counter, QStringLiteral("counter-format.png"));
    CVelkoAdd entry;
    entry.SetCaption(QStringLiteral("Add Attachment Subject Content"));
    entry.SetLabel(QStringLiteral("Subject Content:"));
    render<CVelkoAdd>(entry, QStringLiteral("entry-box.png"),
                      [](CVelkoAdd& d) { typeInto(d.GetDlgItem(IDC_ADD_TEXT), QStringLiteral("Invoice")); });
    CVelkoAddCategory category;
    // The file types are passed as one string, each in its own angle brackets with nothing between
    // them.
    category.SetCategory(QStringLiteral("Documents"), QStringLiteral("<*.doc><*.pdf>"));
    render<CVelkoAddCategory>(category, QStringLiteral("add-category.png"));
    CVelkoAddProcessContaint subjects(CVelkoAddProcessContaint::Subjects);
    subjects.SetItems({QStringLiteral("Invoice"), QStringLiteral("Receipt")});
    render<CVelkoAddProcessContaint>(subjects, QStringLiteral("list-editor.png"));
    CDlgRenamingInstanceList variables;
    variables.SetVariables(
        {QStringLiteral("Sender Name"), QStringLiteral("Message Subject Without RE or FW")});
    render<CDlgRenamingInstanceList>(variables, QStringLiteral("renaming-variables.png"));
}

TEST_F(RuleWindowsTest, RendersTheFolderPickers) {
    applyVisualManagerLook();
    // The session is set up before the first picker and lives until both have been drawn.
    SessionFixture session;
    CVelkoMessageFolder single;
    single.m_strFolderPath = QStringLiteral("Personal Folders\\Inbox\\Projects");
    render<CVelkoMessageFolder>(single, QStringLiteral("message-folder.png"));
    CRestoreAttachmentFolderDlg restore;
    render<CRestoreAttachmentFolderDlg>(
        restore, QStringLiteral("restore-folders.png"), [](CRestoreAttachmentFolderDlg& d) {
            // The tree is searched only after the dialog is shown, since render calls this
            // function after show.
            clickStateIcon(d.m_treeFolders,
                           findItem(d.m_treeFolders, QStringLiteral("Personal Folders\\Inbox")));
        });
}

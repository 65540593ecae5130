// Draws each page of the rule wizard and each picker and option dialog into PNG files of the
// build folder, so anyone can look at them.
#include <QDir>
#include <QFile>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/DlgCSVFileSelectName.h"
#include "Selvorant/DlgFileSize.h"
#include "Selvorant/DlgPickRule.h"
#include "Selvorant/DlgUniqueRuleName.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoEditTemplate.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;

namespace {

void save(QWidget& window, const QString& name) {
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

template <class D>
void render(D& dialog, const QString& name, std::function<void(D&)> arrange = {}) {
    ScriptedModalRuns runs({[&](Dialog& d) {
        d.show();
        if (arrange) arrange(static_cast<D&>(d));
        drainPosted();
        save(d, name);
    }});
    dialog.DoModal();
}

}  // namespace

TEST_F(RuleWindowsTest, RendersTheWizardPages) {
    applyVisualManagerLook();
    SessionFixture session;
    addRule(QStringLiteral("New Rule"));
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(0), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        QTest::mouseClick(wizard.GetGeneralPage()->GetDlgItem(IDC_AUTOMATIC_PROCESSING), Qt::LeftButton);
        save(wizard, QStringLiteral("rule-wizard-general.png"));
        press(wizard, ID_WIZNEXT);
        CVelkoRuleSourcePage& source = *wizard.GetSourcePage();
        for (const char* path : {"Personal Folders\\Inbox\\Projects", "Archive\\Old Mail"})
            clickStateIcon(source.m_treeCtrl, findItem(source.m_treeCtrl, QString::fromLatin1(path)));
        save(wizard, QStringLiteral("rule-wizard-source.png"));
        press(wizard, ID_WIZNEXT);
        save(wizard, QStringLiteral("rule-wizard-target.png"));
        while (wizard.GetActiveIndex() < 8) press(wizard, ID_WIZNEXT);
        save(wizard, QStringLiteral("rule-wizard-other.png"));
    });
}

TEST_F(RuleWindowsTest, RendersThePickerAndOptionDialogs) {
    applyVisualManagerLook();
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
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("senders.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ann@example.com\nBob Baker, bob@example.com\n\ncarol@example.com\n");
    file.close();
    CDlgCSVFileSelectName csv;
    csv.SetFilePath(path);
    render<CDlgCSVFileSelectName>(csv, QStringLiteral("csv-select-name.png"),
                                  [](CDlgCSVFileSelectName& d) { clickListRow(d.m_listCtrl, 1); });
    CVelkoEditTemplate editTemplate;
    render<CVelkoEditTemplate>(editTemplate, QStringLiteral("edit-template.png"));
}

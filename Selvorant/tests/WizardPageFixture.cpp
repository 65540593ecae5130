/*
 * Each wizard run builds a new sheet, loads a rule into it, selects the page and only then starts
 * the wizard; the edited rule is copied out before the sheet goes. Storing and reading back needs
 * no sheet. The free functions work on single widgets, and a failed assertion in them ends just
 * that helper, not the calling test.
 */
#include "WizardPageFixture.h"

#include <QTest>

#include "Selvorant/RuleTemplates.h"
#include "common/rules/RuleDatabase.h"

using namespace platform::ui;

int WizardPageTest::runOnPage(int page, const ST_RULE_INFO& rule,
                              const std::function<void(CVelkoRuleSheet&)>& user,
                              std::vector<Dialog::ModalScript> nested) {
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    EXPECT_EQ(sheet.LoadRule(0), 1);
    // The assignment below replaces the whole record, so the id and priority from LoadRule(0) are
    // set aside first and put back afterwards.
    const std::int32_t id = sheet.m_ruleInfo.generalPage.ruleId;
    const std::int32_t priority = sheet.m_ruleInfo.generalPage.priority;
    sheet.m_ruleInfo = rule;
    sheet.m_ruleInfo.generalPage.ruleId = id;
    sheet.m_ruleInfo.generalPage.priority = priority;
    sheet.SetActivePage(page);
    const int result = runWizard(sheet, user, std::move(nested));
    m_rule = sheet.m_ruleInfo;
    return result;
}

int WizardPageTest::runOnStoredPage(int page, int ruleId, const std::function<void(CVelkoRuleSheet&)>& user,
                                    std::vector<Dialog::ModalScript> nested) {
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    EXPECT_EQ(sheet.LoadRule(ruleId), 1);
    sheet.SetActivePage(page);
    const int result = runWizard(sheet, user, std::move(nested));
    m_rule = sheet.m_ruleInfo;
    return result;
}

ST_RULE_INFO WizardPageTest::storeAndReadBack(ST_RULE_INFO rule) {
    const int id = addRule(std::move(rule));
    return readRule(id);
}

void clickButton(QWidget* button) {
    ASSERT_NE(button, nullptr);
    // Qt takes a click on these two only over the indicator and its label, so the middle of a wide
    // one could miss.
    const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    QTest::mouseClick(button, Qt::LeftButton, {},
                      box ? QPoint(7, button->height() / 2) : button->rect().center());
    drainPosted();
}

void pickDate(QWidget* picker, const QDate& date) {
    auto* edit = qobject_cast<DateTimeCtrl*>(picker);
    ASSERT_NE(edit, nullptr);
    edit->setDate(date);
}

void pickTime(QWidget* picker, const QTime& time) {
    auto* edit = qobject_cast<DateTimeCtrl*>(picker);
    ASSERT_NE(edit, nullptr);
    edit->setTime(time);
}

void chooseEntry(ComboBox& list, int index) {
    list.setFocus();
    if (list.currentIndex() < 0) QTest::keyClick(&list, Qt::Key_Home);
    // From entry 0, index 2 takes two Down presses. Both loops end after count() presses, so a
    // list that will not move fails the assertion instead of hanging.
    for (int step = 0; step < list.count() && list.currentIndex() < index; ++step)
        QTest::keyClick(&list, Qt::Key_Down);
    for (int step = 0; step < list.count() && list.currentIndex() > index; ++step)
        QTest::keyClick(&list, Qt::Key_Up);
    ASSERT_EQ(list.currentIndex(), index);
}

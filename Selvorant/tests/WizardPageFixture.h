// Test support for single steps of the rule wizard: the wizard started at one page over a rule
// of the test's making, the rule stored and read back, and a person's hands on pickers and lists.
#pragma once

#include <QDate>
#include <QTime>

#include "RuleWindowsFixture.h"
#include "platform/ui/Controls.h"

class WizardPageTest : public RuleWindowsTest {
public:
    // Runs the wizard over a new rule whose parts are then those of rule (the edited rule's own id
    // and priority kept, as after Inherit), started at the page of that index; the user acts
    // there. Afterwards m_rule is the sheet's edited rule.
    int runOnPage(int page, const ST_RULE_INFO& rule, const std::function<void(CVelkoRuleSheet&)>& user,
                  std::vector<platform::ui::Dialog::ModalScript> nested = {});
    // The same over the stored rule of that id.
    int runOnStoredPage(int page, int ruleId, const std::function<void(CVelkoRuleSheet&)>& user,
                        std::vector<platform::ui::Dialog::ModalScript> nested = {});
    // Stores the rule as a new one and reads it into a fresh record.
    ST_RULE_INFO storeAndReadBack(ST_RULE_INFO rule);

    ST_RULE_INFO m_rule;
};

// A click on a check box's or radio button's box (or a push button's middle).
void clickButton(QWidget* button);
// A day picked in a date picker's calendar: the time of day it holds stays.
void pickDate(QWidget* picker, const QDate& date);
// A time set in a time picker.
void pickTime(QWidget* picker, const QTime& time);
// Moves a drop-down list's selection to the entry with the arrow keys, as a person does.
void chooseEntry(platform::ui::ComboBox& list, int index);
// The page of the sheet at that index, as its class.
template <class Page>
Page& pageAt(CVelkoRuleSheet& sheet, int index) {
    return *static_cast<Page*>(sheet.GetPage(index));
}

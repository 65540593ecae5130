// Test support for the rule editing windows: a rule database and program folder of the test's
// own, fixture stores with a logged-on session in the application object, and a person's hands
// on the wizard (clicks, keys, Next, Back, Finish) run under the kit's modal-run script.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "Selvorant/SelvorantApp.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "common/rules/RuleRecord.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TreeCtrl.h"

class RuleWindowsTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Adds the rule to the test's database; its id.
    int addRule(ST_RULE_INFO rule);
    int addRule(const QString& name, const QString& target = {});
    ST_RULE_INFO readRule(int id);
    void removeDatabase();

    QTemporaryDir m_folder;
    QString m_database;
};

// Two fixture stores ("Personal Folders": Inbox, Inbox\Projects, Sent Items; "Archive": Old
// Mail), the profile's address book, and the application object holding a session logged on to
// them.
struct SessionFixture {
    explicit SessionFixture(const QList<platform::mailstore::AddressEntry>& addressBook = {});
    ~SessionFixture();
    std::unique_ptr<platform::mailstore::testing::StoreFixture> stores;
    CSelvorantApp app;
    // The folder as a rule keeps it, with the store's stamp as the session lists it.
    ST_SELECTED_STORE_PATH_DEAILS sourceFolder(const QString& path) const;
};

// The wizard as the Rules page runs it: PSH_WIZARD added, run modally with the script acting as
// the user on the shown sheet; further steps answer the dialogs the wizard opens, in order.
int runWizard(CVelkoRuleSheet& sheet, const std::function<void(CVelkoRuleSheet&)>& user,
              std::vector<platform::ui::Dialog::ModalScript> nested = {});

// A person's hands.
void press(platform::ui::Dialog& dialog, int id);
void typeInto(QWidget* edit, const QString& text);
void clickStateIcon(platform::ui::TreeCtrl& tree, platform::ui::HTREEITEM item);
void clickListRow(platform::ui::ListCtrl& list, int row, Qt::KeyboardModifiers modifiers = {});
// The tree item whose text path ("Store\Folder\...") is given, expanding its way there.
platform::ui::HTREEITEM findItem(platform::ui::TreeCtrl& tree, const QString& path);

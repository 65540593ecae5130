/*
 * Exercises the sender and recipient tabs of the wizard's filter page: adding from the address
 * book, removing rows, importing from a CSV file, and what is kept in the rule. Most tests run the
 * same steps for both tabs, taking control ids, flag bit and list member from a kTabs row and
 * calling SetUp again for each pass. A tab's addresses live in the rule as one text joined by
 * "<orb>", with a bit in filterFlags saying whether the list applies. The address book, file
 * dialogs and message boxes get scripted answers. Checks look at the open tab first, then at the
 * sheet's m_ruleInfo, and in some tests at the rule read back from the store.
 */
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <optional>

#include "RuleWindowsFixture.h"
#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/DlgCSVFileSelectName.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoFilterRecipientPage.h"
#include "Selvorant/VelkoFilterSenderPage.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "Selvorant/VelkoRuleFilterPage.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/redemption/Redemption.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;
using platform::mailstore::AddressEntry;
using platform::redemption::AddressBookRequest;

namespace {

using FilterAddressTabs = RuleWindowsTest;

const QString kInbox = QStringLiteral("Personal Folders\\Inbox");

// The tests pick entries by position, so the order matters. Entry 2 differs from entry 0 only in
// the case of its address, and entry 3 has no address at all.
const QList<AddressEntry> kAddressBook = {
    {QStringLiteral("Ann Archer"), QStringLiteral("ann@example.com")},
    {QStringLiteral("Bob Baker"), QStringLiteral("bob@example.com")},
    {QStringLiteral("Ann Archer"), QStringLiteral("ANN@example.com")},
    {QStringLiteral("Nobody"), QString()},
};

// What tells the two tabs apart.
struct Tab {
    const char* name;
    int index;
    int flagId;
    int addId;
    int removeId;
    // The tab's own bit in filterFlags: 0x40 for senders, 0x80 for recipients.
    std::int32_t bit;
    // Pointers to members let one test body reach either text: saved.*t.list is senders for the
    // first row and recipients for the second, and otherList is the reverse.
    QString ST_FILTER_PAGE::*list;
    QString ST_FILTER_PAGE::*otherList;
};
const Tab kTabs[] = {
    {"Sender", 1, IDC_FILTER_SENDERS, IDC_FILTER_SENDER_ADD, IDC_FILTER_SENDER_REMOVE, 0x40,
     &ST_FILTER_PAGE::senders, &ST_FILTER_PAGE::recipients},
    {"Recipient", 2, IDC_FILTER_RECIPIENTS, IDC_FILTER_RECIPIENT_ADD, IDC_FILTER_RECIPIENT_REMOVE, 0x80,
     &ST_FILTER_PAGE::recipients, &ST_FILTER_PAGE::senders},
};
const Tab& kSender = kTabs[0];

ST_RULE_INFO inboxRule(const QString& target, const SessionFixture& session,
                       const ST_FILTER_PAGE& filter = {}) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Address rule");
    rule.generalPage.ruleType = RULE_TYPE_INCOMING;
    rule.sourceFolders = {session.sourceFolder(kInbox)};
    rule.targetPage.targetFolder = target;
    rule.filterPage = filter;
    return rule;
}

// Goes on to the Filter page and clicks the tab's caption.
CVelkoFilterAddressPage& showTab(CVelkoRuleSheet& wizard, const Tab& tab) {
    // Five presses at most, so a page that cannot be left shows up in the check below instead of
    // looping forever. On page 5 already, nothing is pressed, which lets a test call this again to
    // change tabs. The checks are EXPECTs because ASSERT cannot be used in a function that returns
    // a value.
    for (int i = 0; i < 5 && wizard.GetActiveIndex() < 5; ++i) press(wizard, ID_WIZNEXT);
    EXPECT_EQ(wizard.GetActiveIndex(), 5);
    CVelkoFilterSheet* filters = static_cast<CVelkoRuleFilterPage*>(wizard.GetPage(5))->GetFilterSheet();
    QTabBar* tabs = filters->findChild<QTabWidget*>()->tabBar();
    EXPECT_EQ(tabs->tabText(tab.index), QString::fromLatin1(tab.name));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab.index).center());
    // Posted messages are handled before the active tab is checked.
    drainPosted();
    EXPECT_EQ(filters->GetActiveIndex(), tab.index);
    return *static_cast<CVelkoFilterAddressPage*>(filters->GetPage(tab.index));
}

void click(Dialog& page, int id) {
    QTest::mouseClick(page.GetDlgItem(id), Qt::LeftButton, {}, QPoint(6, 6));
    drainPosted();
}

QStringList rows(const CVelkoFilterAddressPage& tab) {
    QStringList out;
    for (int row = 0; row < tab.m_listAddresses.GetItemCount(); ++row)
        out << tab.m_listAddresses.GetItemText(row, 0);
    return out;
}

QStringList selectedRows(const CVelkoFilterAddressPage& tab) {
    QStringList out;
    // The search starts before the first row with -1 and goes on after each hit; a negative result
    // ends it. Rows come out from top to bottom.
    for (int row = tab.m_listAddresses.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = tab.m_listAddresses.GetNextItem(row, LVNI_SELECTED))
        out << tab.m_listAddresses.GetItemText(row, 0);
    return out;
}

bool enabled(const Dialog& page, int id) { return ownEnabled(page.GetDlgItem(id)); }

// The address book's user: picks the entries of the next answer (nullopt: Cancel).
struct AddressBookUser {
    // The hook captures this, so the object has to stay in place for as long as the address book
    // may be asked.
    explicit AddressBookUser(std::vector<std::optional<QList<int>>> answers) : m_answers(std::move(answers)) {
        platform::redemption::setAddressBookHook([this](const AddressBookRequest& request) {
            requests.push_back(request);
            // Answers are handed out in order, one for each request. Once they run out, further
            // requests count as cancelled.
            return m_next < m_answers.size() ? m_answers[m_next++] : std::nullopt;
        });
    }
    // An empty hook replaces the lambda, which would otherwise keep pointing at a destroyed
    // object.
    ~AddressBookUser() { platform::redemption::setAddressBookHook({}); }
    std::vector<AddressBookRequest> requests;

private:
    std::vector<std::optional<QList<int>>> m_answers;
    std::size_t m_next = 0;
};

QString writeFile(const QTemporaryDir& folder, const char* name, const QByteArray& content) {
    // The file closes when the local QFile goes out of scope, so the content is on disk by the
    // time the caller has the path. No text mode is set, so the bytes are written unchanged.
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

}  // namespace

// The split is purely literal: two separators give three items even where some are empty, blanks
// stay, and an empty text gives one empty item. Leaving out empty items is up to the tab, as a
// later test shows.
TEST(FilterAddressSplit, EveryItemIsKeptEmptyOnesToo) {
    struct Case {
        const char* text;
        QStringList items;
    };
    const Case cases[] = {
        {"a@example.com<orb>b@example.com", {"a@example.com", "b@example.com"}},
        {"a<orb><orb>b", {"a", "", "b"}},
        {"<orb>a<orb>", {"", "a", ""}},
        {" a <orb>b ", {" a ", "b "}},
        {"a", {"a"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVelkoFilterAddressPage::SplitItems(QString::fromLatin1(c.text)), c.items) << c.text;
}

TEST_F(FilterAddressTabs, AddressBookAddsEachAddressOnceAndTheRuleKeepsThem) {
    for (const Tab& t : kTabs) {
        // The test framework has already run SetUp once; the repeat prepares the fixture anew for
        // each tab.
        SetUp();
        SessionFixture session(kAddressBook);
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
        // ann, bob; then bob again, ann in capitals, ann again and an entry without an address;
        // then Cancel.
        AddressBookUser book({QList<int>{0, 1}, QList<int>{1, 2, 0, 3}, std::nullopt});
        // Kept outside the lambda because the owner window is compared after the wizard has
        // closed.
        platform::win::HWND tabWindow = 0;
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterAddressPage& tab = showTab(wizard, t);
            tabWindow = tab.GetSafeHwnd();
            EXPECT_EQ(tab.IsDlgButtonChecked(t.flagId), 0) << t.name;
            // With the flag off, the list and both buttons must all be disabled; one enabled
            // control is enough to fail.
            EXPECT_FALSE(enabled(tab, IDC_FILTER_ADDRESS_LIST) || enabled(tab, t.addId) ||
                         enabled(tab, t.removeId))
                << t.name;
            click(tab, t.flagId);
            EXPECT_TRUE(enabled(tab, IDC_FILTER_ADDRESS_LIST) && enabled(tab, t.addId)) << t.name;
            EXPECT_FALSE(enabled(tab, t.removeId)) << t.name << ": nothing to remove";

            press(tab, t.addId);
            EXPECT_EQ(rows(tab), QStringList({"ann@example.com", "bob@example.com"})) << t.name;
            // After adding, the first row carries both the selection and the mark, which gives
            // Remove something to act on.
            EXPECT_EQ(tab.m_listAddresses.GetSelectionMark(), 0) << t.name;
            EXPECT_EQ(selectedRows(tab), QStringList({"ann@example.com"})) << t.name;
            EXPECT_TRUE(enabled(tab, t.removeId)) << t.name;

            press(tab, t.addId);
            // Of the picks 1, 2, 0 and 3, only entry 2 adds a row: bob and ann are listed already
            // and entry 3 has no address. The comparison is case-sensitive, so "ANN" counts as
            // new.
            EXPECT_EQ(rows(tab), QStringList({"ann@example.com", "bob@example.com", "ANN@example.com"}))
                << t.name << ": exact duplicates and empty texts skipped, another case added";
            press(tab, t.addId);
            EXPECT_EQ(rows(tab).size(), 3) << t.name << ": a cancelled selection adds nothing";
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), 6);
        });
        // One request for each press of Add, the cancelled one included.
        ASSERT_EQ(book.requests.size(), 3u) << t.name;
        EXPECT_EQ(book.requests[0].ownerWindow, std::int32_t(tabWindow)) << t.name;
        EXPECT_EQ(session.app.m_pOutlookFile->ownerWindow, tabWindow) << t.name;

        const ST_FILTER_PAGE& saved = sheet.m_ruleInfo.filterPage;
        EXPECT_EQ(saved.filterFlags, t.bit) << t.name;
        // The rows are joined in list order, with no separator at the end.
        EXPECT_EQ(saved.*t.list, QStringLiteral("ann@example.com<orb>bob@example.com<orb>ANN@example.com"))
            << t.name;

        ST_RULE_INFO edited = sheet.m_ruleInfo;
        CRuleDatabase database(m_folder.path());
        ASSERT_EQ(database.AddRule(edited), 1);
        expectSameRule(readRule(edited.generalPage.ruleId), edited);

        // A second sheet loads the rule from the store, to show that the saved text turns back
        // into the same rows and the flag into a checked box.
        CVelkoRuleSheet again(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(again.LoadRule(edited.generalPage.ruleId), 1);
        runWizard(again, [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterAddressPage& tab = showTab(wizard, t);
            EXPECT_EQ(tab.IsDlgButtonChecked(t.flagId), 1) << t.name;
            EXPECT_EQ(rows(tab), QStringList({"ann@example.com", "bob@example.com", "ANN@example.com"}))
                << t.name;
            EXPECT_EQ(selectedRows(tab), QStringList({"ann@example.com"})) << t.name << ": row 0 marked";
            EXPECT_TRUE(enabled(tab, IDC_FILTER_ADDRESS_LIST) && enabled(tab, t.addId) &&
                        enabled(tab, t.removeId))
                << t.name;
        });
    }
}

TEST_F(FilterAddressTabs, FlagAndListTextAsTheTabLeavesThem) {
    // The stored fields go into the rule before the wizard opens, shown is the list before any
    // click, and the saved fields are expected after leaving the page.
    struct Case {
        const char* name;
        bool bitStored;
        const char* stored;
        bool clickFlag;
        QStringList shown;
        bool bitSaved;
        const char* saved;
    };
    // The text counts only together with its bit. Without the bit "old@x" gives no rows, so
    // checking the box saves an empty list with the bit set. Unchecking saves an empty text
    // although two rows were shown.
    const Case cases[] = {
        {"an empty item gets no row", true, "a@x<orb><orb>b@x", false, {"a@x", "b@x"}, true, "a@x<orb>b@x"},
        {"unchecked: bit and text cleared", true, "a@x<orb>b@x", true, {"a@x", "b@x"}, false, ""},
        {"checked with an empty list", false, "old@x", true, {}, true, ""},
        {"off stays off, its text emptied", false, "old@x", false, {}, false, ""},
    };
    for (const Tab& t : kTabs) {
        for (const Case& c : cases) {
            SetUp();
            SessionFixture session;
            ST_FILTER_PAGE filter;
            // The General tab's bits, the other tab's bit and its list are never this tab's.
            const std::int32_t others = 0x21 | (0xC0 & ~t.bit);
            // For the sender tab, others is 0x21 | 0x80 = 0xA1, and with its own bit 0xE1. For the
            // recipient tab it is 0x61, and again 0xE1 with the bit.
            filter.filterFlags = others | (c.bitStored ? t.bit : 0);
            filter.*t.list = QString::fromLatin1(c.stored);
            filter.*t.otherList = QStringLiteral("other@x");
            filter.sizeRanges = {{10, 100}};
            CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
            ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, filter))), 1);
            runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
                CVelkoFilterAddressPage& tab = showTab(wizard, t);
                EXPECT_EQ(rows(tab), c.shown) << t.name << ", " << c.name;
                // Remove needs both a set flag and at least one row.
                EXPECT_EQ(enabled(tab, t.removeId), c.bitStored && !c.shown.isEmpty())
                    << t.name << ", " << c.name;
                if (c.clickFlag) click(tab, t.flagId);
                press(wizard, ID_WIZNEXT);
                EXPECT_EQ(wizard.GetActiveIndex(), 6);
            });
            const ST_FILTER_PAGE& saved = sheet.m_ruleInfo.filterPage;
            EXPECT_EQ(saved.filterFlags, others | (c.bitSaved ? t.bit : 0)) << t.name << ", " << c.name;
            EXPECT_EQ(saved.*t.list, QString::fromLatin1(c.saved)) << t.name << ", " << c.name;
            // The other tab is not opened in this run, so its text has to pass through unchanged,
            // even in the cases that empty this tab's text.
            EXPECT_EQ(saved.*t.otherList, QStringLiteral("other@x")) << t.name << ": the tab never shown";
        }
    }
}

TEST_F(FilterAddressTabs, RemoveTakesTheSelectedRowsOrElseTheFirst) {
    for (const Tab& t : kTabs) {
        SetUp();
        SessionFixture session;
        ST_FILTER_PAGE filter;
        filter.filterFlags = t.bit;
        filter.*t.list = QStringLiteral("a@x<orb>b@x<orb>c@x<orb>d@x<orb>e@x<orb>f@x");
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, filter))), 1);
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterAddressPage& tab = showTab(wizard, t);
            CGenericListCtrl& list = tab.m_listAddresses;
            EXPECT_EQ(selectedRows(tab), QStringList({"a@x"})) << t.name;
            // A click with Ctrl takes the selection off row 0. With nothing selected, Remove falls
            // back to the first row, so "a@x" goes.
            clickListRow(list, 0, Qt::ControlModifier);
            ASSERT_EQ(list.GetSelectedCount(), 0) << t.name;
            press(tab, t.removeId);
            EXPECT_EQ(rows(tab), QStringList({"b@x", "c@x", "d@x", "e@x", "f@x"})) << t.name;
            EXPECT_EQ(selectedRows(tab), QStringList({"b@x"})) << t.name;
            EXPECT_EQ(list.GetSelectionMark(), 0) << t.name;

            // The list is now b, c, d, e, f; rows 1, 3 and 4 are c, e and f. The gap at d shows
            // whether indexes are handled correctly while rows move up during deletion.
            clickListRow(list, 1);
            clickListRow(list, 3, Qt::ControlModifier);
            clickListRow(list, 4, Qt::ControlModifier);
            ASSERT_EQ(selectedRows(tab), QStringList({"c@x", "e@x", "f@x"})) << t.name;
            press(tab, t.removeId);
            EXPECT_EQ(rows(tab), QStringList({"b@x", "d@x"})) << t.name << ": exactly the three";
            // Taking c at 1 moves e to 2, and taking e moves f to 2. Two rows are left then, so
            // index 2 has no row and the selection goes to the first one.
            EXPECT_EQ(selectedRows(tab), QStringList({"b@x"}))
                << t.name << ": the last deleted index was the row count";

            // The same edge with one row: d at index 1 is removed, one row remains, and b is
            // selected instead.
            clickListRow(list, 1);
            press(tab, t.removeId);
            EXPECT_EQ(rows(tab), QStringList({"b@x"})) << t.name;
            EXPECT_EQ(selectedRows(tab), QStringList({"b@x"})) << t.name;
            EXPECT_TRUE(enabled(tab, t.removeId)) << t.name;
            press(tab, t.removeId);
            EXPECT_TRUE(rows(tab).isEmpty()) << t.name;
            EXPECT_FALSE(enabled(tab, t.removeId)) << t.name;
            press(wizard, ID_WIZNEXT);
        });
        // Emptying the list does not clear the flag; the rule keeps the bit with an empty text.
        EXPECT_EQ(sheet.m_ruleInfo.filterPage.filterFlags, t.bit) << t.name;
        EXPECT_EQ(sheet.m_ruleInfo.filterPage.*t.list, QString()) << t.name;
    }
}

TEST_F(FilterAddressTabs, WithoutASessionAddShowsTheLogonMessage) {
    for (const Tab& t : kTabs) {
        SetUp();
        SessionFixture session(kAddressBook);
        session.app.m_strLogonMessage =
            QStringLiteral("Logon failed. Please make sure Outlook is installed.");
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
        // An answer is ready, so if the address book were asked despite the lost session, a row
        // and a recorded request would give it away.
        AddressBookUser book({QList<int>{0}});
        ScriptedMessageBoxes boxes;
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterAddressPage& tab = showTab(wizard, t);
            click(tab, t.flagId);
            // The session goes away while the wizard is open.
            std::unique_ptr<COrbanelOutlookFile> held = std::move(session.app.m_pOutlookFile);
            press(tab, t.addId);
            // The session is put back before the assertions, because a failing ASSERT_EQ leaves
            // the lambda and held would destroy the object on the way out.
            session.app.m_pOutlookFile = std::move(held);
            ASSERT_EQ(boxes.calls().size(), 1u) << t.name;
            EXPECT_EQ(boxes.calls()[0].text, session.app.m_strLogonMessage) << t.name;
            EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, 0u) << t.name << ": a plain box";
            EXPECT_TRUE(rows(tab).isEmpty()) << t.name;
            EXPECT_FALSE(enabled(tab, t.removeId)) << t.name;
        });
        EXPECT_TRUE(book.requests.empty()) << t.name;
    }
}

TEST_F(FilterAddressTabs, SendersAreImportedFromTheChosenLinesOfACsvFile) {
    QTemporaryDir files;
    // Four lines, the third one empty. The second contains a comma and the last ends in a blank,
    // so the import must keep whole lines and not split or trim them.
    const QString csv =
        writeFile(files, "senders.csv", "ann@example.com\nBob Baker, bob@example.com\n\nANN@example.com \n");
    // The length of 10 is given explicitly, because the zero bytes would otherwise end the text
    // after four characters.
    const QString binary = writeFile(files, "senders-binary.csv", QByteArray("PK\x03\x04\0\0ann\n", 10));
    const QString missing = files.filePath(QStringLiteral("gone.csv"));

    SessionFixture session;
    ST_FILTER_PAGE filter;
    filter.filterFlags = 0x40;
    // The first line of the file is in the list already, so importing three lines adds two rows.
    filter.senders = QStringLiteral("ann@example.com");
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, filter))), 1);
    // The file dialog: the file, Cancel, the file again, the missing file, the binary file.
    ScriptedShell shell({csv, QString(), csv, missing, binary});
    ScriptedMessageBoxes boxes;
    // Only the first and third of the five file choices reach the CSV dialog, so two scripts are
    // enough: the first accepts three lines, the second selects one and cancels.
    std::vector<Dialog::ModalScript> csvDialogs;
    csvDialogs.push_back([](Dialog& dialog) {
        auto& d = static_cast<CDlgCSVFileSelectName&>(dialog);
        dialog.show();
        // The empty line of the file is not offered, which leaves three rows.
        EXPECT_EQ(d.m_listCtrl.GetItemCount(), 3);
        clickListRow(d.m_listCtrl, 0);
        clickListRow(d.m_listCtrl, 1, Qt::ControlModifier);
        clickListRow(d.m_listCtrl, 2, Qt::ControlModifier);
        press(dialog, IDOK);
    });
    csvDialogs.push_back([](Dialog& dialog) {
        dialog.show();
        clickListRow(static_cast<CDlgCSVFileSelectName&>(dialog).m_listCtrl, 1);
        press(dialog, IDCANCEL);
    });
    runWizard(
        sheet,
        [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterAddressPage& tab = showTab(wizard, kSender);
            EXPECT_TRUE(enabled(tab, IDC_FILTER_SENDER_IMPORT));
            const QStringList imported = {"ann@example.com", "Bob Baker, bob@example.com",
                                          "ANN@example.com "};
            press(tab, IDC_FILTER_SENDER_IMPORT);
            EXPECT_EQ(rows(tab), imported) << "the row already listed is not added twice";
            // Four more presses use up the remaining answers: Cancel, the file with its dialog
            // cancelled, the missing file and the binary one.
            for (int i = 0; i < 4; ++i) press(tab, IDC_FILTER_SENDER_IMPORT);
            EXPECT_EQ(rows(tab), imported) << "cancelled dialogs and bad files add nothing";
            // The flag is switched off to see Import disabled and then on again, since leaving the
            // page unchecked would save an empty list.
            click(tab, IDC_FILTER_SENDERS);
            EXPECT_FALSE(enabled(tab, IDC_FILTER_SENDER_IMPORT));
            click(tab, IDC_FILTER_SENDERS);
            press(wizard, ID_WIZNEXT);
        },
        std::move(csvDialogs));
    ASSERT_EQ(shell.calls().size(), 5u);
    EXPECT_EQ(shell.calls()[0].kind, Shell::Kind::OpenFile);
    EXPECT_EQ(shell.calls()[0].filter, QStringLiteral("CSV Files (*.csv)"));
    EXPECT_TRUE(shell.calls()[0].initial.isEmpty());
    // Just the missing and the binary file bring up a message; cancelling either dialog stays
    // silent.
    EXPECT_EQ(boxes.texts(),
              QStringList({QStringLiteral("The file \"%1\" cannot be read.").arg(missing),
                           QStringLiteral("The file \"%1\" is not a text file.").arg(binary)}));

    ST_RULE_INFO edited = sheet.m_ruleInfo;
    // In the sheet's rule the last address still ends in its blank. The expected text is trimmed
    // only afterwards, for the comparison with the stored rule.
    EXPECT_EQ(edited.filterPage.senders,
              QStringLiteral("ann@example.com<orb>Bob Baker, bob@example.com<orb>ANN@example.com "));
    CRuleDatabase database(m_folder.path());
    ASSERT_EQ(database.AddRule(edited), 1);
    // The store keeps list texts without their trailing blanks.
    edited.filterPage.senders = TrimmedTrailingWhiteSpace(edited.filterPage.senders);
    expectSameRule(readRule(edited.generalPage.ruleId), edited);
}

TEST_F(FilterAddressTabs, RendersTheSenderAndRecipientTabs) {
    SessionFixture session;
    ST_FILTER_PAGE filter;
    filter.filterFlags = 0x40 | 0x80;
    filter.senders = QStringLiteral("ann@example.com<orb>Bob Baker, bob@example.com<orb>carol@example.com");
    filter.recipients = QStringLiteral("team@example.com<orb>dave@example.com");
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, filter))), 1);
    // QStringLiteral needs a literal, so TAVRIN_RENDER_DIR has to be defined as a quoted string.
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        // Brings the wizard to page 5 before the tab bar is read. Captions 1 and 2 are the
        // positions that kTabs relies on.
        showTab(wizard, kTabs[0]);
        const QTabBar* bar = wizard.GetPage(5)->findChild<QTabWidget*>()->tabBar();
        QStringList captions;
        for (int i = 0; i < bar->count(); ++i) captions << bar->tabText(i);
        EXPECT_EQ(captions, QStringList({"General", "Sender", "Recipient", "Include/Exclude file types"}));
        for (const auto& [tab, file] : {std::pair{kTabs[0], "rule-wizard-filter-sender.png"},
                                        std::pair{kTabs[1], "rule-wizard-filter-recipient.png"}}) {
            showTab(wizard, tab);
            // The whole wizard window is saved, not just the tab. The check covers writing the
            // image; its content is not compared with anything.
            EXPECT_TRUE(wizard.grab().toImage().save(dir + QLatin1Char('/') + QString::fromLatin1(file)));
        }
    });
}

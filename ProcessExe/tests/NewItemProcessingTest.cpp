// The choice of the rule for a new item and the watcher's processing of it, over a fixture store.
#include <QFile>
#include <map>

#include "ProcessExe/NewItemProcessing.h"
#include "ProcessExe/tests/WatcherFixture.h"
#include "common/engine/AttachmentInfoText.h"
#include "common/engine/EngineVariant.h"
#include "common/engine/LogFile.h"
#include "common/engine/LogFileName.h"
#include "common/engine/OutlookMailProcessor.h"

using namespace watchertest;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

// ---- FindNextRuleForFolder

struct Source {
    QString path;
    QString storeId;
    QString folderId;
};

// One rule list and one folder to look up in it. A found of {0, 2} means the first call returns
// rule 0, the second rule 2 and the third null.
struct CursorCase {
    const char* name;
    std::vector<std::vector<Source>> rules;  // the source folders of each rule, in list order
    Source wanted;
    std::vector<int> found;  // the rule indexes successive calls return, until none
};

// GoogleTest finds this through argument-dependent lookup and prints the case's name instead of
// its raw bytes.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class FindNextRuleForFolderTest : public ::testing::TestWithParam<CursorCase> {};

// Builds the list from the case, then calls FindNextRuleForFolder until it has nothing more to
// return. All calls share one context, because the position in the list lives there and not in the
// function.
TEST_P(FindNextRuleForFolderTest, WalksTheListFromTheCursor) {
    const CursorCase& c = GetParam();
    RuleInfoList rules;
    for (const auto& sources : c.rules) {
        auto rule = std::make_unique<ST_RULE_INFO>();
        // A rule may have several source folders. OnlyMatchingRulesInOrder relies on this: its
        // rule 2 holds kOut before kIn and must still be found, so a look at the first folder
        // alone would not do.
        for (const Source& s : sources) {
            ST_SELECTED_STORE_PATH_DEAILS folder;
            folder.folderPath = s.path;
            folder.storeEntryId = s.storeId;
            folder.folderEntryId = s.folderId;
            rule->sourceFolders.push_back(folder);
        }
        rules.push_back(std::move(rule));
    }
    ST_RUN_CONTEXT context;
    context.ruleList = &rules;
    context.ruleCursor = 0;
    for (int expected : c.found) {
        // The function takes path, folder, store, while Source holds path, store, folder. All
        // three are QString, so the compiler does not notice two of them swapped.
        ST_RULE_INFO* rule =
            FindNextRuleForFolder(context, c.wanted.path, c.wanted.folderId, c.wanted.storeId);
        // Compares addresses: the result must be the list's own record, not a copy. A wrong rule
        // ends the test here, since every later call depends on where this one left the cursor.
        ASSERT_EQ(rule, rules[std::size_t(expected)].get());
    }
    // One call more than found has entries. For an empty found it is the first and only call, and
    // it too must leave the cursor at RULE_CURSOR_NONE.
    EXPECT_EQ(FindNextRuleForFolder(context, c.wanted.path, c.wanted.folderId, c.wanted.storeId), nullptr);
    EXPECT_EQ(context.ruleCursor, RULE_CURSOR_NONE);
    // Every rule was examined, and its identifiers lost their trailing blanks in the record.
    for (const auto& rule : rules)
        for (const auto& folder : rule->sourceFolders) {
            EXPECT_FALSE(folder.storeEntryId.endsWith(QLatin1Char(' ')));
            EXPECT_FALSE(folder.folderEntryId.endsWith(QLatin1Char(' ')));
        }
}

// kIn and kOut share a store and differ in path and folder identifier, so a match on the store
// alone would return the wrong rules.
const Source kIn{QStringLiteral("PF\\Inbox"), QStringLiteral("AA11"), QStringLiteral("BB22")};
const Source kOut{QStringLiteral("PF\\Sent"), QStringLiteral("AA11"), QStringLiteral("CC33")};

// TrailingBlanksOfTheRuleMatch stores "AA11  " and "BB22 " and must still match "AA11" and "BB22".
// ComparedExactly changes one part per rule, a lower-case path, a lower-case store identifier and
// a leading blank in the folder identifier, and each change alone prevents the match.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindNextRuleForFolderTest,
    ::testing::Values(CursorCase{"EmptyList", {}, kIn, {}},
                      CursorCase{"OnlyMatchingRulesInOrder", {{kIn}, {kOut}, {kOut, kIn}}, kIn, {0, 2}},
                      CursorCase{"LastRuleMatches", {{kOut}, {kIn}}, kIn, {1}},
                      CursorCase{"NoRuleWatchesTheFolder", {{kOut}, {kOut}}, kIn, {}},
                      CursorCase{"TrailingBlanksOfTheRuleMatch",
                                 {{{kIn.path, kIn.storeId + QStringLiteral("  "),
                                    kIn.folderId + QStringLiteral(" ")}}},
                                 kIn,
                                 {0}},
                      CursorCase{"ComparedExactly",
                                 {{{kIn.path.toLower(), kIn.storeId, kIn.folderId}},
                                  {{kIn.path, kIn.storeId.toLower(), kIn.folderId}},
                                  {{kIn.path, kIn.storeId, QStringLiteral(" ") + kIn.folderId}}},
                                 kIn,
                                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the two states in which there is nothing to walk: a list with the cursor already at its
// end, and a cursor at 0 with no list. The second must move the cursor to RULE_CURSOR_NONE as
// well, so that a caller sees the same end state either way.
TEST(FindNextRuleForFolder, CursorNoneOrNoListFindsNothing) {
    RuleInfoList rules;
    rules.push_back(std::make_unique<ST_RULE_INFO>());
    ST_RUN_CONTEXT context;
    context.ruleList = &rules;
    context.ruleCursor = RULE_CURSOR_NONE;
    EXPECT_EQ(FindNextRuleForFolder(context, kIn.path, kIn.folderId, kIn.storeId), nullptr);
    context.ruleList = nullptr;
    context.ruleCursor = 0;
    EXPECT_EQ(FindNextRuleForFolder(context, kIn.path, kIn.folderId, kIn.storeId), nullptr);
    EXPECT_EQ(context.ruleCursor, RULE_CURSOR_NONE);
}

// ---- the watcher's processing of one new item

ST_FILTER_BLOCK_PAGE Only(const QString& type) {
    // Only("pdf") gives the single pattern "<*.pdf>". With exclude at 0 the pattern lists what is
    // let through, so notes.txt does not pass it.
    ST_FILTER_BLOCK_PAGE category;
    category.fileTypes = {QStringLiteral("<*.%1>").arg(type)};
    category.exclude = 0;
    return category;
}

// An ordinary file attachment that differs from others by its name alone; OnlyADescription expects
// that name to be enough for it not to be saved.
FixtureAttachment Description() { return File(kAttachmentInfoFileName, "text"); }

FixtureAttachment Link() {
    FixtureAttachment a;
    a.kind = FixtureAttachment::Link;
    a.fileName = QStringLiteral("old.pdf");
    a.linkPath = QStringLiteral("/nowhere/old.pdf");
    return a;
}

// Fixture for handing a message to a sink. A test adds its rules first, then calls Hand, and
// finally looks at the saved files, the message and the log. The sink is given only its folder and
// the item, so the rules reach it by way of app.
class NewItem : public WatcherTest {
public:
    NewItem() { SetEngineProgram(EngineProgram::MailWatcher); }

    // The list is created with the first rule, so app.rules stays null in a test that adds none.
    // Call order is list order, which decides the rule that is tried first.
    void AddRule(ST_RULE_INFO rule) {
        if (!app.rules) app.rules = std::make_shared<RuleInfoList>();
        app.rules->push_back(std::make_unique<ST_RULE_INFO>(std::move(rule)));
    }

    // A sink of the folder as the watcher binds it, handed the message as a new item.
    void Hand(const QString& folderPath, const std::shared_ptr<platform::mailstore::Message>& message) {
        // The session is opened once and serves later calls of Hand in the same test. A failing
        // assertion here leaves only Hand; the test body goes on.
        if (session.isNull()) {
            ASSERT_TRUE(platform::com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), session));
            session.call(4, InvokeKind::Method,
                         {Variant::fromString(QString()), Variant::fromI4(0), Variant::fromI4(0),
                          Variant::fromI4(1), Variant::fromI4(0), Variant::fromI4(0)});
        }
        Variant item;
        // Fetches the item again through the session by its entry and store identifiers, so the
        // sink works on a dispatch object and not on the fixture's Message.
        session.invoke(9, InvokeKind::Method,
                       {Variant::fromString(message->entryId()),
                        Variant::fromString(fx->storeEntryId(kStore)), Variant::fromI4(16)},
                       item);
        CItemsEventSink sink;
        // Must come before ProcessNewItem: these three values are what a rule's source folders are
        // compared with.
        sink.SetFolder(folderPath, fx->folderEntryId(folderPath), fx->storeEntryId(kStore));
        sink.ProcessNewItem(item.toDispatch());
    }

    // Finds the record count without parsing the log: it builds the header for 0 to 9 records and
    // returns the number whose header the file starts with. A log that cannot be opened counts as
    // 0, and -1 means that none of the ten headers fits.
    int LogRecords() const {
        QFile log(LogFolder() + QLatin1Char('/') + CLogFileName::MakeDateFileName());
        if (!log.open(QIODevice::ReadOnly)) return 0;
        const QByteArray bytes = log.readAll();
        for (std::uint32_t n = 0; n < 10; ++n)
            if (bytes.startsWith(LogFileHeader(QStringLiteral("AutomaticProcess"), n))) return int(n);
        return -1;
    }

    CProcessExeApp app;
    DispatchRef session;
};

struct ItemCase {
    const char* name;
    QList<FixtureAttachment> attachments;
    // Runs inside the test with the fixture as argument, because Rule and TargetOf can only be
    // called on a live fixture, not while the table is being built.
    std::function<void(NewItem&)> rules;
    // An empty list is an expectation too: the rule must have saved nothing.
    std::map<QString, QStringList> saved;  // by rule name
    bool processed;
    int logRecords;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter in a class of its own, so that NewItem stays usable for plain TEST_F tests.
class NewItemTable : public NewItem, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(NewItemTable, TheFirstRuleThatLetsAnAttachmentThroughIsApplied) {
    const ItemCase& c = GetParam();
    c.rules(*this);
    auto message = fx->addMessage(kInbox, Mail(QStringLiteral("new"), c.attachments));
    Hand(kInbox, message);
    for (const auto& [rule, files] : c.saved) EXPECT_EQ(SavedBy(rule), files) << rule.toStdString();
    EXPECT_EQ(Processed(kInbox, QStringLiteral("new")), c.processed);
    // No case may change the number of attachments, not even the one whose rule asks for their
    // deletion.
    EXPECT_EQ(Find(kInbox, QStringLiteral("new"))->attachmentCount(), c.attachments.size());
    EXPECT_EQ(LogRecords(), c.logRecords);
}

const QString kFirst = QStringLiteral("First");
const QString kSecond = QStringLiteral("Second");

INSTANTIATE_TEST_SUITE_P(
    Cases, NewItemTable,
    ::testing::Values(ItemCase{"SecondRulesFileTypeAppliedAlone",
                               {File(QStringLiteral("notes.txt"))},
                               [](NewItem& t) {
                                   // notes.txt fails the pdf filter of the first rule, so the
                                   // search must go on to the second, whose txt filter lets it
                                   // through.
                                   ST_RULE_INFO pdf = t.Rule(kFirst, {kInbox});
                                   pdf.filterPage.categories = {Only(QStringLiteral("pdf"))};
                                   ST_RULE_INFO txt = t.Rule(kSecond, {kInbox});
                                   txt.filterPage.categories = {Only(QStringLiteral("txt"))};
                                   t.AddRule(pdf);
                                   t.AddRule(txt);
                               },
                               {{kFirst, {}}, {kSecond, {QStringLiteral("notes.txt")}}},
                               true,
                               0},
                      ItemCase{"OnlyTheFirstOfTwoMatchingRules",
                               {File(QStringLiteral("a.pdf")), File(QStringLiteral("b.txt"))},
                               [](NewItem& t) {
                                   ST_RULE_INFO pdf = t.Rule(kFirst, {kInbox});
                                   pdf.filterPage.categories = {Only(QStringLiteral("pdf"))};
                                   t.AddRule(pdf);
                                   // This rule has no file type filter and could take both files.
                                   // The first rule already let a.pdf through, so this one is not
                                   // used, and b.txt is saved by neither.
                                   t.AddRule(t.Rule(kSecond, {kInbox}));
                               },
                               {{kFirst, {QStringLiteral("a.pdf")}}, {kSecond, {}}},
                               true,
                               0},
                      ItemCase{"NoAttachments",
                               {},
                               [](NewItem& t) { t.AddRule(t.Rule(kFirst, {kInbox})); },
                               {{kFirst, {}}},
                               false,
                               0},
                      ItemCase{"OnlyADescription",
                               {Description()},
                               [](NewItem& t) { t.AddRule(t.Rule(kFirst, {kInbox})); },
                               {{kFirst, {}}},
                               false,
                               0},
                      ItemCase{"OnlyALink",
                               {Link()},
                               [](NewItem& t) { t.AddRule(t.Rule(kFirst, {kInbox})); },
                               {{kFirst, {}}},
                               false,
                               0},
                      ItemCase{"OneSaveFailingLeavesTheMessageAndLogsIt",
                               {File(QStringLiteral("a.pdf")), File(QStringLiteral("b.pdf"))},
                               [](NewItem& t) {
                                   ST_RULE_INFO rule = t.Rule(kFirst, {kInbox});
                                   rule.fileRenamingPage.ifFileExists =
                                       2;  // replace: a folder in the way fails
                                   // Deletion is requested, yet a.pdf must stay in the message
                                   // although its own save worked: one failed save keeps all
                                   // attachments, leaves the message unprocessed and writes one
                                   // log record.
                                   rule.actionPage.deleteAttachments = 1;
                                   // A folder named b.pdf takes the place of the target file, so
                                   // the save of b.pdf fails while a.pdf goes through beside it.
                                   QDir().mkpath(t.TargetOf(kFirst) + QStringLiteral("/b.pdf"));
                                   t.AddRule(rule);
                               },
                               {{kFirst, {QStringLiteral("a.pdf")}}},
                               false,
                               1},
                      ItemCase{"FiltersLetNothingThrough",
                               {File(QStringLiteral("a.pdf"))},
                               [](NewItem& t) {
                                   ST_RULE_INFO rule = t.Rule(kFirst, {kInbox});
                                   // The rule watches the folder but wants doc files, and a.pdf is
                                   // the only attachment. No rule is applied, which is neither a
                                   // processed message nor a logged error.
                                   rule.filterPage.categories = {Only(QStringLiteral("doc"))};
                                   t.AddRule(rule);
                               },
                               {{kFirst, {}}},
                               false,
                               0},
                      ItemCase{"NoRuleWatchesTheFolder",
                               {File(QStringLiteral("a.pdf"))},
                               [](NewItem& t) { t.AddRule(t.Rule(kFirst, {kProjects})); },
                               {{kFirst, {}}},
                               false,
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule search must start afresh for each item. If the second item continued where the first
// one ended, the only rule would be behind the cursor and pro.pdf would not be saved.
TEST_F(NewItem, TwoFoldersOfOneRuleEachProcessTheirItemsWithIt) {
    AddRule(Rule(kFirst, {kInbox, kProjects}));
    Hand(kInbox, fx->addMessage(kInbox, Mail(QStringLiteral("in"), {File(QStringLiteral("in.pdf"))})));
    Hand(kProjects,
         fx->addMessage(kProjects, Mail(QStringLiteral("pro"), {File(QStringLiteral("pro.pdf"))})));
    EXPECT_EQ(SavedBy(kFirst), QStringList({QStringLiteral("in.pdf"), QStringLiteral("pro.pdf")}));
    EXPECT_TRUE(Processed(kInbox, QStringLiteral("in")));
    EXPECT_TRUE(Processed(kProjects, QStringLiteral("pro")));
}

}  // namespace

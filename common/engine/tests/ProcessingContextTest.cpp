/*
 * Pins down the two plain data holders of a rule run without opening a mail store: the context for
 * the folder and message being worked on, and the work item for one attachment. Each test builds
 * fresh objects, changes them by a setter or by direct assignment, and reads the fields back. Both
 * holders must create their sub-record on construction, the run context in one and the action
 * record in the other, because the tests use it without assigning one.
 */
#include <gtest/gtest.h>

#include "common/engine/OutlookMailProcessor.h"

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

TEST(ProcessingContext, StartsEmptyWithAZeroedRunContextOfItsOwn) {
    COutlookMailProcessor context;
    EXPECT_EQ(context.summaryGrid, nullptr);
    EXPECT_EQ(context.detailsGrid, nullptr);
    EXPECT_EQ(context.rule, nullptr);
    EXPECT_EQ(context.receivedTime, 0.0);
    EXPECT_TRUE(context.recipientNames.isEmpty());
    // An assertion that ends the test, since the lines below dereference the pointer.
    ASSERT_NE(context.runContext, nullptr);
    EXPECT_EQ(context.runContext->ruleList, nullptr);
    EXPECT_EQ(context.runContext->runOptions, nullptr);
    EXPECT_EQ(context.runContext->notifyWindow, 0);
    EXPECT_FALSE(context.runContext->IsAbortRequested());
    EXPECT_EQ(context.runContext->ruleCursor, 0);

    context.runContext->RequestAbort();
    EXPECT_TRUE(context.runContext->IsAbortRequested());
    EXPECT_EQ(context.runContext->abortRequested.load(), 1);
}

// The name is the text after the last backslash: "Personal\Inbox\Projects" gives "Projects", and a
// path without a backslash is its own name. A trailing backslash gives an empty name; the lookup
// does not fall back to "Inbox".
TEST(ProcessingContext, TheFolderNameIsThePathsLastLevel) {
    const std::pair<const char*, const char*> cases[] = {
        {"Personal\\Inbox\\Projects", "Projects"},
        {"Personal\\Inbox", "Inbox"},
        {"Personal", "Personal"},
        {"\\Personal", "\\Personal"},  // a "\" only at the very start is no level
        {"Personal\\Inbox\\", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases) {
        COutlookMailProcessor context;
        context.SetLocation(q(path), q("F1"), q("S1"));
        EXPECT_EQ(context.folderName, q(name)) << path;
        EXPECT_EQ(context.folderPath, q(path));
        EXPECT_EQ(context.folderEntryId, q("F1"));
        EXPECT_EQ(context.storeEntryId, q("S1"));
    }
}

TEST(ProcessingContext, ResettingTheMessageDataKeepsTheRecipientListsOnlyWhenAsked) {
    for (const std::int32_t keep : {0, 1}) {
        COutlookMailProcessor context;
        context.senderName = q("Ann");
        context.senderAddress = q("ann@x.org");
        context.receivedByName = q("Bob");
        context.recipientAddress = q("bob@x.org");
        context.subject = q("Hello");
        context.receivedTime = 45000.5;
        // Two entries in each list, so a kept list (2) can be told from a cleared one (0).
        context.recipientNames = QStringList{q("Bob"), q("Carl")};
        context.recipientAddresses = QStringList{q("bob@x.org"), q("carl@x.org")};
        context.SetLocation(q("S\\Inbox"), q("F"), q("S"));

        context.ResetMessageData(keep);
        EXPECT_TRUE(context.senderName.isEmpty());
        EXPECT_TRUE(context.senderAddress.isEmpty());
        EXPECT_TRUE(context.receivedByName.isEmpty());
        EXPECT_TRUE(context.recipientAddress.isEmpty());
        EXPECT_TRUE(context.subject.isEmpty());
        EXPECT_EQ(context.receivedTime, 0.0);
        EXPECT_EQ(context.recipientNames.size(), keep ? 2 : 0);
        // Names and addresses are filled in matching order, so clearing just one of the lists
        // would leave them out of step.
        EXPECT_EQ(context.recipientAddresses.size(), context.recipientNames.size());
        EXPECT_EQ(context.folderName, q("Inbox"));  // the location is no message data
    }
}

TEST(WorkItem, StartsAtItsDefaultsWithAnActionRecordOfItsOwn) {
    COutlookMailProcessData item;
    EXPECT_EQ(item.attachmentType, 1);
    EXPECT_EQ(item.attachmentIndex, 0);
    EXPECT_EQ(item.saveResult, 0);
    EXPECT_EQ(item.filterResult, 0);
    EXPECT_EQ(item.zipped, 0);
    EXPECT_EQ(item.size, 0);
    ASSERT_NE(item.action, nullptr);
    // The default is 8 because 0 is a real colour choice: the run tests expect colour 0 to set
    // flag status 2 with icon 6.
    EXPECT_EQ(item.action->flagColour, 8);
    EXPECT_TRUE(item.GetFileName().isEmpty());
    EXPECT_TRUE(item.GetExtension().isEmpty());
}

// The search for the dot starts at the second character, so "archive.tar.gz" gives ".tar.gz" while
// ".profile" has no extension.
TEST(WorkItem, TheExtensionRunsFromTheFirstDotThatIsNotTheFirstCharacter) {
    struct Case {
        const char* name;
        const char* before;  // the extension before the call
        const char* extension;
    };
    const Case cases[] = {
        {"report.pdf", "", ".pdf"},   {"archive.tar.gz", "", ".tar.gz"},
        {"notes. txt ", "", ". txt"}, {"README", "", ""},
        {".profile", "", ""},         {"README", ".old", ".old"},  // no dot: the extension keeps its value
        {"", ".old", ".old"},         {"a.", "", "."},
    };
    for (const Case& c : cases) {
        COutlookMailProcessData item;
        // Seeds the field to show that a name without a dot leaves it alone. An item reused for
        // such a name still reports the extension of the name before it.
        item.extension = q(c.before);
        item.SetFileName(q(c.name));
        EXPECT_EQ(item.GetExtension(), q(c.extension)) << c.name;
        // The name itself is stored untrimmed: "notes. txt " keeps its last blank here, although
        // its extension ". txt" has lost it.
        EXPECT_EQ(item.GetFileName(), q(c.name));
        EXPECT_EQ(item.GetOriginalName(), q(c.name));
    }
}

TEST(WorkItem, TakesTheRulesActionsButNotItsReservedText) {
    ST_ACTION_ON_MESSAGE_PAGE rulePart;
    rulePart.markRead = 1;
    rulePart.flagColour = 3;
    rulePart.moveToFolderPath = q("Personal\\Archive");
    rulePart.deleteAttachments = 1;
    rulePart.leaveShortcut = 1;
    // The ids carry trailing blanks and a tab, which the call has to strip.
    rulePart.targetStoreEntryId = q("STORE  ");
    rulePart.targetFolderEntryId = q("FOLDER\t");
    rulePart.reservedText = q("kept by the rule only");

    COutlookMailProcessData item;
    // Old text in the item shows that the call clears this field; merely not copying it would
    // leave "stale" behind.
    item.action->reservedText = q("stale");
    item.SetActionFromRule(rulePart);
    EXPECT_EQ(item.action->markRead, 1);
    EXPECT_EQ(item.action->markUnread, 0);
    EXPECT_EQ(item.action->flagColour, 3);
    EXPECT_EQ(item.action->moveToFolderPath, q("Personal\\Archive"));
    EXPECT_TRUE(item.action->copyToFolderPath.isEmpty());
    EXPECT_EQ(item.action->leaveShortcut, 1);
    EXPECT_EQ(item.action->deleteAttachments, 1);
    EXPECT_EQ(item.action->leaveTextDescription, 0);
    EXPECT_EQ(item.action->targetStoreEntryId, q("STORE"));
    EXPECT_EQ(item.action->targetFolderEntryId, q("FOLDER"));
    EXPECT_TRUE(item.action->reservedText.isEmpty());
    // The ids are trimmed in the caller's rule too, so the page passed in does not come back
    // unchanged.
    EXPECT_EQ(rulePart.targetStoreEntryId, q("STORE"));
}

}  // namespace

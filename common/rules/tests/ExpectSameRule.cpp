/*
 * Compares two rules field by field, page by page, and reports each difference as a test failure.
 * It suits checks that a rule survives being stored and read back, so it leaves out the parts that
 * need not survive: the date part of the start time, and the end date when there is none. Lists
 * are matched by position, which makes order part of equality.
 */
#include <gtest/gtest.h>

#include "common/rules/tests/RuleTestDatabase.h"

// EXPECT lets the comparison go on, so one run shows several differences. ASSERT only returns from
// this function: the calling test is marked as failed but carries on after the call.
void expectSameRule(const ST_RULE_INFO& a, const ST_RULE_INFO& b) {
    EXPECT_EQ(a.generalPage.ruleId, b.generalPage.ruleId);
    EXPECT_EQ(a.generalPage.ruleName, b.generalPage.ruleName);
    EXPECT_EQ(a.generalPage.priority, b.generalPage.priority);
    EXPECT_EQ(a.generalPage.ruleType, b.generalPage.ruleType);
    EXPECT_EQ(a.generalPage.automaticProcessing, b.generalPage.automaticProcessing);
    // The sizes must agree before the loop, since it indexes both lists by the length of the
    // first.
    ASSERT_EQ(a.sourceFolders.size(), b.sourceFolders.size());
    for (size_t i = 0; i < a.sourceFolders.size(); ++i) {
        EXPECT_EQ(a.sourceFolders[i].storeStamp, b.sourceFolders[i].storeStamp);
        EXPECT_EQ(a.sourceFolders[i].folderPath, b.sourceFolders[i].folderPath);
        EXPECT_EQ(a.sourceFolders[i].storeEntryId, b.sourceFolders[i].storeEntryId);
        EXPECT_EQ(a.sourceFolders[i].folderEntryId, b.sourceFolders[i].folderEntryId);
    }
    EXPECT_EQ(a.targetPage.createSubFolders, b.targetPage.createSubFolders);
    // Texts are compared exactly. SetFromColumns trims trailing white space from the target
    // folder, so a rule built with "/srv/saved  " would not equal its copy read back.
    EXPECT_EQ(a.targetPage.targetFolder, b.targetPage.targetFolder);
    EXPECT_EQ(a.targetPage.dateFormat, b.targetPage.dateFormat);
    EXPECT_EQ(a.targetPage.subFolderVariables, b.targetPage.subFolderVariables);
    EXPECT_EQ(a.fileRenamingPage.renamingMode, b.fileRenamingPage.renamingMode);
    EXPECT_EQ(a.fileRenamingPage.nameVariables, b.fileRenamingPage.nameVariables);
    EXPECT_EQ(a.fileRenamingPage.dateFormat, b.fileRenamingPage.dateFormat);
    EXPECT_EQ(a.fileRenamingPage.counterFormat, b.fileRenamingPage.counterFormat);
    EXPECT_EQ(a.fileRenamingPage.ifFileExists, b.fileRenamingPage.ifFileExists);
    // With compress at 0 the page writes empty texts and a size of 5, and reading mode 0 leaves
    // the reader's other fields alone. A switched-off archive therefore matches only if these
    // fields already hold the same values on both sides.
    EXPECT_EQ(a.archivePage.compress, b.archivePage.compress);
    EXPECT_EQ(a.archivePage.zipNameVariable, b.archivePage.zipNameVariable);
    EXPECT_EQ(a.archivePage.zipPassword, b.archivePage.zipPassword);
    EXPECT_EQ(a.archivePage.minSizeKb, b.archivePage.minSizeKb);
    EXPECT_EQ(a.archivePage.excludedFileTypes, b.archivePage.excludedFileTypes);
    EXPECT_EQ(a.archivePage.dateFormat, b.archivePage.dateFormat);
    EXPECT_EQ(a.filterPage.filterFlags, b.filterPage.filterFlags);
    EXPECT_EQ(a.filterPage.subjects, b.filterPage.subjects);
    EXPECT_EQ(a.filterPage.nameParts, b.filterPage.nameParts);
    EXPECT_EQ(a.filterPage.senders, b.filterPage.senders);
    EXPECT_EQ(a.filterPage.recipients, b.filterPage.recipients);
    ASSERT_EQ(a.filterPage.sizeRanges.size(), b.filterPage.sizeRanges.size());
    for (size_t i = 0; i < a.filterPage.sizeRanges.size(); ++i) {
        EXPECT_EQ(a.filterPage.sizeRanges[i].minSize, b.filterPage.sizeRanges[i].minSize);
        EXPECT_EQ(a.filterPage.sizeRanges[i].maxSize, b.filterPage.sizeRanges[i].maxSize);
    }
    ASSERT_EQ(a.filterPage.categories.size(), b.filterPage.categories.size());
    for (size_t i = 0; i < a.filterPage.categories.size(); ++i) {
        EXPECT_EQ(a.filterPage.categories[i].categoryName, b.filterPage.categories[i].categoryName);
        EXPECT_EQ(a.filterPage.categories[i].fileTypes, b.filterPage.categories[i].fileTypes);
        EXPECT_EQ(a.filterPage.categories[i].exclude, b.filterPage.categories[i].exclude);
    }
    const ST_SCHEDULING_PAGE &s = a.schedulingPage, &t = b.schedulingPage;
    EXPECT_EQ(s.isScheduled, t.isScheduled);
    EXPECT_EQ(s.ignoreProcessed, t.ignoreProcessed);
    EXPECT_EQ(s.skipRollback, t.skipRollback);
    EXPECT_EQ(s.messageSelection, t.messageSelection);
    // Only the time of day counts. The status is compared separately, so an unset time cannot pass
    // for a set one.
    EXPECT_EQ(s.startTime.toDateTime().time(), t.startTime.toDateTime().time());
    EXPECT_EQ(s.startTime.status(), t.startTime.status());
    // Compared before it is used: if the two flags differ, that is reported here, and the first
    // rule's flag alone decides whether the end dates are looked at.
    EXPECT_EQ(s.noEndDate, t.noEndDate);
    EXPECT_EQ(s.startDate.status(), t.startDate.status());
    EXPECT_EQ(s.startDate.toDateTime(), t.startDate.toDateTime());
    // Without an end date the store reads none back: the record keeps its own.
    if (s.noEndDate == 0) {
        EXPECT_EQ(s.endDate.status(), t.endDate.status());
        EXPECT_EQ(s.endDate.toDateTime(), t.endDate.toDateTime());
    }
    EXPECT_EQ(s.weekDays, t.weekDays);
    const ST_ACTION_ON_MESSAGE_PAGE &x = a.actionPage, &y = b.actionPage;
    // Flags are compared as plain integers, not as true or false. A markRead of 2 is written as
    // mode 0 and comes back as 0, which counts as a difference.
    EXPECT_EQ(x.markRead, y.markRead);
    EXPECT_EQ(x.markUnread, y.markUnread);
    EXPECT_EQ(x.flagColour, y.flagColour);
    EXPECT_EQ(x.copyToFolderPath, y.copyToFolderPath);
    EXPECT_EQ(x.moveToFolderPath, y.moveToFolderPath);
    EXPECT_EQ(x.deleteAttachments, y.deleteAttachments);
    EXPECT_EQ(x.leaveShortcut, y.leaveShortcut);
    EXPECT_EQ(x.leaveTextDescription, y.leaveTextDescription);
    EXPECT_EQ(x.targetStoreEntryId, y.targetStoreEntryId);
    EXPECT_EQ(x.targetFolderEntryId, y.targetFolderEntryId);
    // SetFromColumns clears this text, so a page that has just been read matches only an empty
    // one.
    EXPECT_EQ(x.reservedText, y.reservedText);
    // GetColumns cuts the final full stops in the record it writes from. After a write, "a.b..."
    // is "a.b" in the source rule too, and the two sides can match.
    EXPECT_EQ(a.otherPage.folderNameToken, b.otherPage.folderNameToken);
    EXPECT_EQ(a.otherPage.fileNameToken, b.otherPage.fileNameToken);
    EXPECT_EQ(a.otherPage.zipNameToken, b.otherPage.zipNameToken);
    EXPECT_EQ(a.otherPage.enableLog, b.otherPage.enableLog);
    EXPECT_EQ(a.otherPage.eventLog, b.otherPage.eventLog);
    EXPECT_EQ(a.otherPage.softwareLog, b.otherPage.softwareLog);
    EXPECT_EQ(a.otherPage.failureOnlyLog, b.otherPage.failureOnlyLog);
}

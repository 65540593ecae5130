/*
 * Takes one new message through reading its header, choosing a rule, filtering and saving
 * attachments, and finally the post actions or the run log. One list of attachments is built per
 * message and offered to one rule after another until a rule lets something through or no further
 * rule watches the folder. The rule cursor in the run context carries the position between
 * searches and is reset for each message that has rules to try. The saved and failed counts run on
 * across the rules, so a failure under an early rule still blocks the post actions.
 */
#include "ProcessExe/NewItemProcessing.h"

#include "common/engine/AttachmentInfoText.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/rules/RuleRecord.h"
#include "platform/com/Com.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;
using namespace platform::redemption;

namespace {

// Filters and saves the work items not yet passed under the context's current rule; returns
// how many passed.
int RulePass(COutlookMailProcessor& context, const DispatchRef& attachments, ProcessDataList& list,
             int& saved, int& failed) {
    // The caller must have set the context's rule; it is used here without a check.
    ST_RULE_INFO& rule = *context.rule;
    int passed = 0;
    for (const auto& owned : list) {
        COutlookMailProcessData& item = *owned;
        if (item.filterResult == 1) continue;
        DispatchRef attachment;
        try {
            Variant fetched;
            attachments.invoke(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method,
                               {Variant::fromI4(item.attachmentIndex)}, fetched);
            if (fetched.type() == VarType::Dispatch) attachment = fetched.toDispatch();
        } catch (const ComError&) {
            // Counted below as an attachment that could not be examined.
        }
        if (attachment.isNull()) {
            // Not examined: the message's work is not complete, so it must not be changed.
            ++failed;
            // Such an attachment is counted again in each pass: with two rules tried, one
            // unreadable attachment gives a failed count of 2. The callers' decision depends only
            // on whether the count is zero.
            continue;
        }
        // These attachments are left out without touching any count, so a message holding nothing
        // else passes no rule and also fails none.
        if (CRdoAttachment::GetFileName(attachment) == kAttachmentInfoFileName ||
            item.attachmentType == ATTACH_BY_REF_ONLY)
            continue;
        try {
            // Each filter runs only while the result is still 1, so the first refusal stands and
            // the later filters are not asked.
            item.filterResult = context.CheckFileTypeFilter(item);
            if (item.filterResult == 1) item.filterResult = context.CheckRecipientFilter();
            if (item.filterResult == 1) item.filterResult = context.CheckSenderFilter();
            if (item.filterResult == 1) item.filterResult = context.CheckOtherFilters(item);

            // Set before the verdict is looked at, so a refused item also carries the rule's data;
            // a later pass sets it again for its own rule.
            item.SetRuleName(rule.generalPage.ruleName);
            item.SetActionFromRule(rule.actionPage);
            item.SetLocation(context.folderPath, context.folderEntryId, context.storeEntryId);

            if (item.filterResult != 1) continue;
            // Counted before saving: a rule that lets an attachment through is the one applied
            // even if the save fails, and no further rule is tried.
            ++passed;
            item.zipped = rule.archivePage.compress;
            item.saveResult = rule.archivePage.compress == 1 ? context.SaveAttachmentZipped(item, attachment)
                                                             : context.SaveAttachment(item, attachment);
            // A result of 2 counts as neither saved nor failed. Results 1, 2 and 0 thus give one
            // saved and one failed, and the post actions are withheld.
            if (item.saveResult == 1)
                ++saved;
            else if (item.saveResult != 2)
                ++failed;
        } catch (const ComError&) {
            // An attachment that could not be examined or saved is a failed one.
            item.saveResult = 0;
            ++failed;
        }
    }
    return passed;
}

}  // namespace

ST_RULE_INFO* FindNextRuleForFolder(ST_RUN_CONTEXT& context, const QString& folderPath,
                                    const QString& folderEntryId, const QString& storeEntryId) {
    RuleInfoList* rules = context.ruleList;
    while (context.ruleCursor != RULE_CURSOR_NONE) {
        if (!rules || context.ruleCursor < 0 || std::size_t(context.ruleCursor) >= rules->size()) {
            context.ruleCursor = RULE_CURSOR_NONE;
            break;
        }
        ST_RULE_INFO* rule = (*rules)[std::size_t(context.ruleCursor)].get();
        // Moved on before the folders are compared, so the next search starts after a returned
        // rule. With three rules, examining index 2 takes the cursor to 3, which becomes the end
        // mark.
        ++context.ruleCursor;
        if (std::size_t(context.ruleCursor) >= rules->size()) context.ruleCursor = RULE_CURSOR_NONE;
        if (!rule) continue;
        for (ST_SELECTED_STORE_PATH_DEAILS& source : rule->sourceFolders) {
            const QString store = source.GetStoreEntryID();
            const QString folder = source.GetFolderEntryID();
            if (source.folderPath == folderPath && store == storeEntryId && folder == folderEntryId)
                return rule;
        }
    }
    return nullptr;
}

std::int32_t ProcessNewMessage(COutlookMailProcessor& context, const DispatchRef& item) {
    if (item.isNull()) return 0;
    try {
        context.ReadMessageHeader(item);
    } catch (const ComError&) {
        // The header fields read so far stay; the rules' filters see the others empty.
    }
    // The context is reused between messages; clearing the rule keeps the previous message's rule
    // from surviving an early return.
    context.rule = nullptr;
    ST_RUN_CONTEXT& run = *context.runContext;
    if (!run.ruleList || run.ruleList->empty()) {
        run.ruleCursor = RULE_CURSOR_NONE;
        return 0;
    }
    run.ruleCursor = 0;
    context.rule =
        FindNextRuleForFolder(run, context.folderPath, context.folderEntryId, context.storeEntryId);
    if (!context.rule) return 0;

    DispatchRef attachments;
    try {
        item.getProperty(DISPID_MESSAGE_ATTACHMENTS, attachments);
    } catch (const ComError&) {
        // No attachments to be had: there is nothing to list.
    }
    ProcessDataList list;
    int saved = 0;
    int failed = 0;
    try {
        if (context.BuildAttachmentList(attachments, list) != 1) ++failed;
    } catch (const ComError&) {
        ++failed;  // a list not fully examined must not count as done
    }

    // When no rule is left, the context keeps the last one tried, so the log setting below is read
    // from an existing rule.
    while (RulePass(context, attachments, list, saved, failed) == 0) {
        ST_RULE_INFO* next =
            FindNextRuleForFolder(run, context.folderPath, context.folderEntryId, context.storeEntryId);
        if (!next) break;
        context.rule = next;
    }

    // Two saved and one failed skips the post actions and goes to the log check; none saved and
    // none failed does neither.
    if (saved >= 1 && failed == 0)
        context.ApplyPostActions(item, list);
    else if (failed >= 1 && context.rule->otherPage.enableLog == 1)
        context.WriteRunLog(list);
    return saved >= 1 ? 1 : 0;
}

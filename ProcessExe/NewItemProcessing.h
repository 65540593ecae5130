// How the mail watcher applies its rules to a new item of a watched folder: the first rule, in
// priority order, that watches the item's folder and lets at least one of its attachments
// through its filters is the one applied; a rule whose filters let nothing through hands the
// same attachments on to the next rule watching the folder.
#pragma once

#include <QString>
#include <cstdint>

#include "common/engine/RunContext.h"
#include "platform/com/Dispatch.h"

class COutlookMailProcessor;
struct ST_RULE_INFO;

// The rule at the context's cursor or after it that has a source folder with exactly this path,
// store and folder entry identifier (the rule's identifiers lose their trailing blanks, in the
// rule); the cursor moves past every rule examined. Null, with the cursor at the end, when none.
ST_RULE_INFO* FindNextRuleForFolder(ST_RUN_CONTEXT& context, const QString& folderPath,
                                    const QString& folderEntryId, const QString& storeEntryId);

// The watcher's form of the engine's ProcessMessage for a new item of the context's folder:
// chooses the rule with FindNextRuleForFolder from the head of the context's rule list, then
// filters and saves as the engine does, the post actions only when something was saved and
// nothing failed, the run log when something failed and the rule logs failures. The item is not
// saved here. 1 when at least one attachment was saved. Reading an attachment's file name is not
// guarded: its error leaves the call.
std::int32_t ProcessNewMessage(COutlookMailProcessor& context, const platform::com::DispatchRef& item);

// What the engine does to a message once every attachment that passed the rule's filters was
// saved: it replaces the saved attachments by links, description texts or rollback records,
// marks the message processed, and applies the rule's flag, read state and copy or move.
//
// No attachment ever leaves a message without its replacement: each replacement is made first
// (in the message, not yet saved), an attachment is removed only when its replacement was made
// and its saved copy is on disk, a replacement whose removal failed is taken back, and the
// message is then saved once with both. A failed step keeps its attachment, and the message is
// not marked processed, so a later run tries it again.
#include <QFile>
#include <QFileInfo>

#include "common/engine/AttachmentInfoText.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;
using namespace platform::redemption;

namespace {

enum class Replacement { Description, Link, Record };

struct Step {
    COutlookMailProcessData* item;
    Replacement kind;
    bool replaced = false;
    bool removed = false;
};

bool Qualifies(const COutlookMailProcessData& item) {
    return item.saveResult == 1 && !item.targetFolder.isEmpty() && !item.newName.isEmpty() && item.action &&
           item.action->deleteAttachments == 1;
}

QString SavedCopyPath(const COutlookMailProcessData& item) {
    const QString name = item.zipped == 1 && !item.zipName.isEmpty() ? item.zipName : item.newName;
    return item.targetFolder + QLatin1Char('/') + name;
}

DispatchRef Attachments(const DispatchRef& message) {
    DispatchRef collection;
    try {
        message.getProperty(DISPID_MESSAGE_ATTACHMENTS, collection);
    } catch (const ComError&) {
        collection.release();
    }
    return collection;
}

bool Count(const DispatchRef& collection, std::int32_t& count) {
    if (collection.isNull()) return false;
    try {
        collection.getProperty(DISPID_ATTACHMENTS_COUNT, count);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

// The attachment at a position carries the expected file name; guards a removal against a
// collection that changed under the engine.
bool IsAt(const DispatchRef& collection, std::int32_t position, const QString& fileName) {
    try {
        Variant found;
        collection.invoke(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method, {Variant::fromI4(position)}, found);
        if (found.type() != VarType::Dispatch) return false;
        return CRdoAttachment::GetFileName(found.toDispatch()) == fileName;
    } catch (const ComError&) {
        return false;
    }
}

bool RemoveAt(const DispatchRef& collection, std::int32_t position) {
    try {
        collection.call(DISPID_ATTACHMENTS_REMOVE, InvokeKind::Method, {Variant::fromI4(position)});
        return true;
    } catch (const ComError&) {
        return false;
    }
}

bool ReadText(const DispatchRef& message, std::int32_t tag, QString& text) {
    try {
        Variant value;
        message.invoke(DISPID_FIELDS, InvokeKind::PropertyGet, {Variant::fromI4(tag)}, value);
        text = value.isString() ? value.rawString() : QString();
        return true;
    } catch (const ComError&) {
        return false;
    }
}

bool WriteText(const DispatchRef& message, std::int32_t tag, const QString& text) {
    try {
        message.putProperty(DISPID_FIELDS, {Variant::fromI4(tag), Variant::fromString(text)});
        return true;
    } catch (const ComError&) {
        return false;
    }
}

}  // namespace

std::int32_t COutlookMailProcessor::ReplaceWithLink(const DispatchRef& attachments,
                                                    const COutlookMailProcessData& item) {
    const QString path = item.targetFolder + QLatin1Char('/') +
                         (!item.zipName.isEmpty() && item.zipped == 1 ? item.zipName : item.newName);
    Variant added;
    try {
        attachments.invoke(DISPID_ATTACHMENTS_ADD, InvokeKind::Method,
                           {Variant::fromString(path), Variant::fromI4(ATTACH_BY_REF_ONLY),
                            Variant::fromI4(item.attachmentIndex), Variant::fromString(item.fileName)},
                           added);
    } catch (const ComError&) {
        return 0;
    }
    if (added.type() != VarType::Dispatch || added.toDispatch().isNull()) return 0;
    const DispatchRef link = added.toDispatch();
    const QString displayName =
        item.zipped == 1 ? item.newName + QStringLiteral("<Zip File Name>") : item.newName;
    const std::pair<std::int32_t, QString> properties[] = {
        {PR_ATTACH_LONG_FILENAME_W, item.fileName},
        {PR_ATTACH_FILENAME_W, item.fileName},
        {PR_DISPLAY_NAME_W, displayName},
        {PR_ATTACH_LONG_PATHNAME_W, path},
        {PR_ATTACH_PATHNAME_W, path},
    };
    for (const auto& [tag, value] : properties) WriteText(link, tag, value);
    if (!item.contentId.isEmpty()) WriteText(link, PR_ATTACH_CONTENT_ID_W, item.contentId);
    try {
        link.call(DISPID_ATTACHMENT_SAVE, InvokeKind::Method);
    } catch (const ComError&) {
        // The link is in the message already; the message's own save keeps it.
    }
    return 1;
}

void COutlookMailProcessor::RemoveCopiesOfKeptAttachments(
    const std::vector<const COutlookMailProcessData*>& kept) const {
    // A copy this run made under a free name is the attachment's only while the attachment is
    // gone; one written over an existing file may be what an earlier link names.
    if (!rule || rule->fileRenamingPage.ifFileExists == 2) return;
    for (const COutlookMailProcessData* item : kept) {
        if (item->zipped != 1) {
            QFile::remove(item->targetFolder + QLatin1Char('/') + item->newName);
            continue;
        }
        // An archive named after its entry was made for this one save (the archiver never creates
        // over a file); an entry of a collecting archive stays, as archives only grow by appends.
        if (rule->archivePage.zipNameVariable.isEmpty() && !item->zipName.isEmpty())
            QFile::remove(item->targetFolder + QLatin1Char('/') + item->zipName);
    }
}

std::int32_t COutlookMailProcessor::ApplyPostActions(const DispatchRef& message, ProcessDataList& list) {
    if (list.empty()) return 0;
    bool complete = true;

    // Only what can be replaced by something that reads back as written is taken out.
    std::vector<Step> steps;
    std::vector<const COutlookMailProcessData*> stayed;  // to be taken out, but kept
    for (const auto& owned : list) {
        COutlookMailProcessData& item = *owned;
        if (!Qualifies(item)) continue;
        Step step{&item, Replacement::Record};
        if (item.action->leaveTextDescription == 1)
            step.kind = Replacement::Description;
        else if (item.action->leaveShortcut == 1)
            step.kind = Replacement::Link;
        else if (item.action->leaveShortcut != 0 || item.action->leaveTextDescription != 0)
            continue;  // no replacement is asked for, so the attachment stays
        const bool readsBack = step.kind == Replacement::Description ? AttachmentInfoTextRoundTrips(item)
                               : step.kind == Replacement::Record    ? RollBackRecordRoundTrips(item)
                                                                     : true;
        if (!readsBack || !QFileInfo(SavedCopyPath(item)).isFile()) {
            complete = false;
            stayed.push_back(&item);
            continue;
        }
        steps.push_back(step);
    }

    DispatchRef attachments = Attachments(message);
    std::int32_t countBefore = 0;
    if (!steps.empty() && !Count(attachments, countBefore)) {
        for (const Step& step : steps) stayed.push_back(step.item);
        steps.clear();
        complete = false;
    }

    // Replacements first. Links and descriptions go to the end of the collection.
    QString records;
    for (Step& step : steps) {
        switch (step.kind) {
            case Replacement::Description:
                step.replaced = step.item->AttachInfoFile(attachments) == 1;
                break;
            case Replacement::Link:
                step.replaced = ReplaceWithLink(attachments, *step.item) == 1;
                break;
            case Replacement::Record:
                MakeRollBackRecord(records, *step.item);
                break;
        }
    }
    std::int32_t rollBackTag = 0;
    QString rollBackBefore;
    if (!records.isEmpty()) {
        bool written = false;
        try {
            rollBackTag = NamedPropertyTag(message, QStringLiteral("WOLPRollBackData"));
            written = ReadText(message, rollBackTag, rollBackBefore) && AppendRollBackData(message, records);
        } catch (const ComError&) {
            written = false;
        }
        for (Step& step : steps)
            if (step.kind == Replacement::Record) step.replaced = written;
    }

    // Removals, in collection order, at the positions the message now has.
    std::int32_t removed = 0;
    for (Step& step : steps) {
        if (!step.replaced) {
            complete = false;
            continue;
        }
        const std::int32_t position = step.item->attachmentIndex - removed;
        if (IsAt(attachments, position, step.item->fileName) && RemoveAt(attachments, position)) {
            step.removed = true;
            ++removed;
        } else {
            complete = false;
        }
    }

    // Take back the replacements of attachments that stayed, last added first.
    std::int32_t countNow = 0;
    const bool haveCount = Count(attachments, countNow);
    std::int32_t addedPosition = countNow;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind == Replacement::Record || !step->replaced) continue;
        if (!step->removed && haveCount) {
            const QString name =
                step->kind == Replacement::Description ? kAttachmentInfoFileName : step->item->fileName;
            if (IsAt(attachments, addedPosition, name)) RemoveAt(attachments, addedPosition);
        }
        --addedPosition;
    }
    if (!records.isEmpty()) {
        QString kept;
        for (const Step& step : steps)
            if (step.kind == Replacement::Record && step.removed) MakeRollBackRecord(kept, *step.item);
        if (kept != records) {
            const QString value = rollBackBefore.isEmpty() ? kept
                                  : kept.isEmpty()         ? rollBackBefore
                                                           : rollBackBefore + kRollBackSeparator + kept;
            WriteText(message, rollBackTag, value);
        }
    }

    // The processed marker goes into the same save, so a message is never marked without the
    // changes that made it processed, and never rewritten twice for them.
    if (complete) {
        try {
            WriteText(message, NamedPropertyTag(message, QStringLiteral("WOLPProcStatus")),
                      kProcessedFlagSuccess);
        } catch (const ComError&) {
            // An unmarked message is only processed again by a later run.
        }
    }
    try {
        CRdoMail::Save(message);
    } catch (const ComError&) {
        complete = false;
    }
    for (const Step& step : steps)
        if (!step.removed) stayed.push_back(step.item);
    RemoveCopiesOfKeptAttachments(stayed);
    if (!complete) return 1;

    const COutlookMailProcessData& first = *list.front();
    if (first.action) {
        try {
            ApplyFlagAndReadState(message, first);
        } catch (const ComError&) {
            // Each step inside guards itself; what escapes ends only this action.
        }
        try {
            MoveOrCopyMessage(message, first);
        } catch (const ComError&) {
            // The folder path read is unguarded by design; the message stays where it is.
        }
    }
    return 1;
}

std::int32_t COutlookMailProcessor::ApplyFlagAndReadState(const DispatchRef& message,
                                                          const COutlookMailProcessData& item) {
    const ST_ACTION_ON_MESSAGE_PAGE& action = *item.action;
    auto guarded = [](auto&& call) {
        try {
            call();
        } catch (const ComError&) {
            // Each write stands alone; the next one still runs.
        }
    };
    if (action.markRead == 1)
        guarded([&] { message.putProperty(DISPID_MESSAGE_UNREAD, Variant::fromBool(false)); });
    if (action.markUnread == 1)
        guarded([&] { message.putProperty(DISPID_MESSAGE_UNREAD, Variant::fromBool(true)); });
    if (action.flagColour == 8) return 1;
    static const std::int32_t kStatus[] = {2, 2, 2, 2, 2, 2, 1, 0};
    static const std::int32_t kIcon[] = {6, 5, 4, 3, 2, 1, 0, 0};
    const bool known = action.flagColour >= 0 && action.flagColour <= 7;
    const std::int32_t status = known ? kStatus[action.flagColour] : 0;
    const std::int32_t icon = known ? kIcon[action.flagColour] : 0;
    guarded([&] { message.putProperty(DISPID_MESSAGE_FLAGSTATUS, Variant::fromI4(status)); });
    guarded([&] { message.putProperty(DISPID_MESSAGE_FLAGICON, Variant::fromI4(icon)); });
    guarded([&] { CRdoMail::Save(message); });
    return 1;
}

std::int32_t COutlookMailProcessor::MoveOrCopyMessage(const DispatchRef& message,
                                                      const COutlookMailProcessData& item) {
    ST_ACTION_ON_MESSAGE_PAGE action = *item.action;
    const QString storeId = action.GetTargetStoreEntryID();
    const QString folderId = action.GetTargetFolderEntryID();
    enum { None, Copy, Move } mode = None;
    QString targetPath;
    if (!action.copyToFolderPath.isEmpty()) {
        mode = Copy;
        targetPath = action.copyToFolderPath;
    } else if (!action.moveToFolderPath.isEmpty()) {
        mode = Move;
        targetPath = action.moveToFolderPath;
    }
    if (storeId.isEmpty() || folderId.isEmpty()) mode = None;
    if (mode == None || folderId == item.folderEntryId) return 1;

    DispatchRef session;
    try {
        message.getProperty(DISPID_MESSAGE_SESSION, session);
    } catch (const ComError&) {
        return 1;
    }
    DispatchRef folder;
    try {
        Variant opened;
        session.invoke(
            DISPID_SESSION_GETFOLDERFROMID, InvokeKind::Method,
            {Variant::fromString(folderId), Variant::fromString(storeId), Variant::fromI4(MAPI_BEST_ACCESS)},
            opened);
        if (opened.type() == VarType::Dispatch) folder = opened.toDispatch();
    } catch (const ComError&) {
        return 1;
    }
    if (folder.isNull()) return 1;

    QString folderPath = CRdoDispatch::GetFolderPath(folder);
    while (folderPath.startsWith(QLatin1Char('\\'))) folderPath.remove(0, 1);
    auto trimEnd = [](QString s) {
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return s;
    };
    if (trimEnd(folderPath) != trimEnd(targetPath)) return 1;

    // The message's unsaved changes (its read state, set just before) go with it.
    try {
        CRdoMail::Save(message);
    } catch (const ComError&) {
        return 1;
    }
    if (mode == Copy) {
        try {
            message.call(DISPID_MESSAGE_COPYTO, InvokeKind::Method, {Variant::fromDispatch(folder)});
        } catch (const ComError&) {
            // Not copied; nothing is retried.
        }
        return 1;
    }
    try {
        Variant moved;
        message.invoke(DISPID_MESSAGE_MOVE, InvokeKind::Method, {Variant::fromDispatch(folder)}, moved);
        if (moved.type() == VarType::Dispatch) CRdoMail::Save(moved.toDispatch());
    } catch (const ComError&) {
        // Not moved; the message stays where it is.
    }
    return 1;
}

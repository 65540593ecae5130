// The engine's processing context: what it needs while it applies one rule to one mail folder
// and its messages. It holds the progress grids it reports to (none outside the run-now
// program), the folder being processed, the rule being applied, the header data of the current
// message and the run context it shares with a progress window. Each step of the engine that
// works on a message is an operation of this class.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "common/engine/OutlookMailProcessData.h"
#include "common/engine/RunContext.h"
#include "common/rules/RuleRecord.h"
#include "platform/com/Dispatch.h"

namespace platform::ui {
class CBCGPGridCtrl;
class CBCGPGridRow;
}  // namespace platform::ui

class COutlookMailProcessor {
public:
    COutlookMailProcessor();
    ~COutlookMailProcessor();

    COutlookMailProcessor(const COutlookMailProcessor&) = delete;
    COutlookMailProcessor& operator=(const COutlookMailProcessor&) = delete;

    // Empties the header data of the current message; the recipient lists too unless
    // keepRecipientLists is non-zero.
    void ResetMessageData(std::int32_t keepRecipientLists);
    // The folder in work: its display path (store name and folder names joined with "\"), its
    // entry identifier and its store's; folderName becomes the path's last level.
    void SetLocation(const QString& path, const QString& folderId, const QString& storeId);

    // Reads the current message's header data (subject, received time, sender, the receiving
    // recipient, every recipient) into the context. Every read is guarded: one that fails
    // leaves its field empty. Always 1.
    std::int32_t ReadMessageHeader(const platform::com::DispatchRef& message);

    // Appends one work item to `list` per attachment that the engine may save: links (by
    // reference) and the description text "Tavrin attachment info.txt" are left out. 1 when
    // every attachment of the collection was examined; 0 when one could not be (its count,
    // its fetch or one of its reads failed), so the caller counts the message's work as not
    // complete. The items appended before such a failure stay in the list.
    std::int32_t BuildAttachmentList(const platform::com::DispatchRef& attachments, ProcessDataList& list);

    // The four filters of the current rule, run in this order while each gives 1. Each gives 1
    // when the attachment passes, else 0.
    std::int32_t CheckFileTypeFilter(const COutlookMailProcessData& item) const;
    std::int32_t CheckRecipientFilter() const;
    std::int32_t CheckSenderFilter() const;
    std::int32_t CheckOtherFilters(const COutlookMailProcessData& item) const;
    // The text equals the name or the address of one of the message's recipients, ignoring case.
    bool MatchesRecipient(const QString& text) const;

    // Where and under which name an attachment is saved, by the current rule's templates (the
    // rules themselves are in TargetNames.h). The folder path is empty when no usable folder
    // could be made; its directories are made. Both give 1.
    std::int32_t BuildTargetFolderPath(COutlookMailProcessData& item, QString& path,
                                       const QString& folderToken);
    // 1 with the name, or with an empty name when the file exists and the rule says not to
    // save it; 0 when no free numbered name could be found.
    std::int32_t BuildNewFileName(const QString& folderPath, COutlookMailProcessData& item, QString& name,
                                  const QString& fileToken);
    // The entry name inside an archive (7-bit, never numbered here) and the archive's name
    // without ".zip", which also becomes the item's zipName.
    std::int32_t BuildZippedFileNames(COutlookMailProcessData& item, const QString& folderPath,
                                      QString& entryName, const QString& fileToken);
    QString MakeZipFileName(QString& zipName, const QString& variableName, const QString& zipToken,
                            const QString& folderPath, const QString& datePattern,
                            COutlookMailProcessData& item);
    // Numbers an archive base name until its archive is free; false when none is.
    bool MakeUniqueZipName(QString& base, const QString& counterFormat, const QString& folderPath,
                           int& counter);

    // Saves the attachment into the rule's target folder: 1 saved, 2 skipped (the file exists
    // and the rule says not to save it), 0 failed. The item's targetFolder and newName tell
    // how far it came.
    std::int32_t SaveAttachment(COutlookMailProcessData& item, const platform::com::DispatchRef& attachment);
    // Saves the attachment into a zip archive through the archiver: 1 saved, 0 failed, or the
    // plain save's result when the rule's zip test keeps it uncompressed (zipped becomes 0).
    std::int32_t SaveAttachmentZipped(COutlookMailProcessData& item,
                                      const platform::com::DispatchRef& attachment);
    // Appends one run log record per item that passed the filters and failed to save to
    // today's log file of the running program. Failures are silent.
    void WriteRunLog(const ProcessDataList& workList);

    // Applies the current rule to one message: 1 when at least one attachment was saved.
    std::int32_t ProcessMessage(const platform::com::DispatchRef& message);
    // Replaces the saved attachments as the rule's action part says, marks the message
    // processed and applies its flag, read state and copy or move; 0 for an empty list.
    std::int32_t ApplyPostActions(const platform::com::DispatchRef& message, ProcessDataList& list);
    // Removes the copies this run saved for attachments that were to be taken out of their
    // message but stayed in it, so a later run finds the target folder as before: plain copies,
    // and the archives named after their entry. Copies a rule that overwrites existing files
    // saved, and entries of collecting archives, are kept.
    void RemoveCopiesOfKeptAttachments(const std::vector<const COutlookMailProcessData*>& kept) const;
    // Adds a link to the saved file (or its archive) to the collection: 1 when it was added.
    std::int32_t ReplaceWithLink(const platform::com::DispatchRef& attachments,
                                 const COutlookMailProcessData& item);
    // The rule's read state and flag colour, from the item's action part. Always 1.
    std::int32_t ApplyFlagAndReadState(const platform::com::DispatchRef& message,
                                       const COutlookMailProcessData& item);
    // Copies or moves the message into the rule's target folder while that folder still has
    // the path the rule recorded. Always 1.
    std::int32_t MoveOrCopyMessage(const platform::com::DispatchRef& message,
                                   const COutlookMailProcessData& item);

    platform::ui::CBCGPGridCtrl* summaryGrid = nullptr;  // not owned
    platform::ui::CBCGPGridCtrl* detailsGrid = nullptr;  // not owned
    QString folderPath;
    QString folderEntryId;
    QString storeEntryId;
    ST_RULE_INFO* rule = nullptr;  // not owned; set by the caller per rule
    QString folderName;
    QString senderName;
    QString senderAddress;
    QString receivedByName;
    QString recipientAddress;
    QString subject;
    QStringList recipientNames;  // parallel to recipientAddresses
    QStringList recipientAddresses;
    double receivedTime = 0.0;  // automation date; 0 until read
    // The target folders made and confined during the folder run in work (null outside one),
    // so each is made once per run rather than once per attachment.
    QSet<QString>* targetFoldersMade = nullptr;  // not owned
    std::unique_ptr<ST_RUN_CONTEXT> runContext;
};

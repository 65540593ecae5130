/*
 * Sets up the processing context and resets its per-message and per-folder fields; the run context
 * is created with the object and lives as long as it does.
 */
#include "common/engine/OutlookMailProcessor.h"

COutlookMailProcessor::COutlookMailProcessor() : runContext(std::make_unique<ST_RUN_CONTEXT>()) {}

COutlookMailProcessor::~COutlookMailProcessor() = default;

void COutlookMailProcessor::ResetMessageData(std::int32_t keepRecipientLists) {
    senderName.clear();
    senderAddress.clear();
    receivedByName.clear();
    recipientAddress.clear();
    subject.clear();
    receivedTime = 0.0;
    if (keepRecipientLists == 0) {
        recipientNames.clear();
        recipientAddresses.clear();
    }
}

void COutlookMailProcessor::SetLocation(const QString& path, const QString& folderId,
                                        const QString& storeId) {
    folderPath = path;
    folderEntryId = folderId;
    storeEntryId = storeId;
    // "Store\Inbox\Bills" gives "Bills"; a path without a backslash past index 0 is taken whole.
    const qsizetype last = path.lastIndexOf(QLatin1Char('\\'));
    folderName = last >= 1 ? path.mid(last + 1) : path;
}

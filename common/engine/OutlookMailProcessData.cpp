/*
 * Fills a work item with its file name, its folder and its own copy of the rule's action settings,
 * so later changes to the item's action leave the rule alone.
 */
#include "common/engine/OutlookMailProcessData.h"

COutlookMailProcessData::COutlookMailProcessData() : action(std::make_unique<ST_ACTION_ON_MESSAGE_PAGE>()) {}

COutlookMailProcessData::~COutlookMailProcessData() = default;

void COutlookMailProcessData::SetFileName(const QString& name) {
    fileName = name;
    originalName = name;
    // The first dot counts here, not the last: "a.tar.gz" gives ".tar.gz".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 1) extension = name.mid(dot).trimmed();
}

void COutlookMailProcessData::SetActionFromRule(ST_ACTION_ON_MESSAGE_PAGE& ruleAction) {
    std::int32_t markMode = 0;
    std::int32_t flagColour = 0;
    std::int32_t copyMoveMode = 0;
    QString path;
    std::int32_t attachmentAction = 0;
    ruleAction.GetColumns(markMode, flagColour, copyMoveMode, path, attachmentAction);
    action->SetFromColumns(markMode, flagColour, copyMoveMode, path, attachmentAction);
    // The five values above carry no entry identifiers. MoveOrCopyMessage does nothing when either
    // is empty, so both are copied separately.
    action->targetStoreEntryId = ruleAction.GetTargetStoreEntryID();
    action->targetFolderEntryId = ruleAction.GetTargetFolderEntryID();
}

void COutlookMailProcessData::SetLocation(const QString& path, const QString& folderId,
                                          const QString& storeId) {
    folderPath = path;
    folderEntryId = folderId;
    storeEntryId = storeId;
}

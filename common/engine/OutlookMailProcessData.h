// One work item of the engine: an attachment of the current message that a rule considers.
// The same record is the parsed form of a rollback record and of a saved-attachment
// description text, so every field may be empty.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/rules/RuleRecord.h"
#include "platform/com/Dispatch.h"

class COutlookMailProcessData {
public:
    COutlookMailProcessData();
    ~COutlookMailProcessData();

    COutlookMailProcessData(const COutlookMailProcessData&) = delete;
    COutlookMailProcessData& operator=(const COutlookMailProcessData&) = delete;

    void SetContentId(const QString& id) { contentId = id; }
    QString GetContentId() const { return contentId; }
    void SetRuleName(const QString& name) { ruleName = name; }
    QString GetRuleName() const { return ruleName; }
    // Also sets originalName, and the extension from the first "." when one stands at index 1
    // or later; otherwise the extension keeps its value.
    void SetFileName(const QString& name);
    QString GetFileName() const { return fileName; }
    QString GetExtension() const { return extension; }
    // Copies the rule's action settings, all but its reserved text; the rule's entry
    // identifiers lose their trailing white space on the way (in the rule too).
    void SetActionFromRule(ST_ACTION_ON_MESSAGE_PAGE& ruleAction);
    void SetLocation(const QString& folderPath, const QString& folderEntryId, const QString& storeEntryId);
    QString GetFolderEntryId() const { return folderEntryId; }
    void SetTargetFolder(const QString& folder) { targetFolder = folder; }
    QString GetTargetFolder() const { return targetFolder; }
    void SetOriginalName(const QString& name) { originalName = name; }
    QString GetOriginalName() const { return originalName; }
    void SetNewName(const QString& name) { newName = name; }
    QString GetNewName() const { return newName; }
    void SetZipName(const QString& name) { zipName = name; }
    QString GetZipName() const { return zipName; }
    // Writes this item's description and attaches it to the message's collection under
    // "Tavrin attachment info.txt". 1 when the description was attached, 0 when it was not.
    std::int32_t AttachInfoFile(const platform::com::DispatchRef& attachments);

    QString contentId;
    QString ruleName;
    std::int32_t saveResult = 0;       // 0 failed, 1 saved, 2 skipped
    std::int32_t filterResult = 0;     // 1 passed every filter, else the failing filter's result
    std::int32_t attachmentIndex = 0;  // 1-based position in the message's attachment collection
    QString fileName;
    std::unique_ptr<ST_ACTION_ON_MESSAGE_PAGE> action;
    std::int32_t size = 0;  // bytes
    QString folderPath;
    QString folderEntryId;
    QString storeEntryId;
    QString targetFolder;
    QString originalName;
    QString newName;
    std::int32_t zipped = 0;
    QString zipName;
    std::int32_t attachmentType = 1;  // 5 for an embedded item or one with a content identifier
    QString extension;
};

// A message's work list, in attachment order; the list owns its items.
using ProcessDataList = std::vector<std::unique_ptr<COutlookMailProcessData>>;

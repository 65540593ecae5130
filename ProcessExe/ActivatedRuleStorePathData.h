// One watched folder of the mail watcher: a source folder of a rule marked for automatic
// processing. Two entries denote the same folder when path and both identifiers are equal.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class CProcessExeApp;

struct ST_ACTIVATED_RULE_STORE_PATH_DATA {
    std::int32_t ruleId = 0;
    QString folderPath;     // store name and folder names joined with "\"
    QString storeEntryId;   // trailing blanks removed
    QString folderEntryId;  // trailing blanks removed

    // The same folder, compared exactly (letter case counts); the rule id plays no part.
    bool SameFolder(const QString& path, const QString& folderId, const QString& storeId) const {
        return folderPath == path && folderEntryId == folderId && storeEntryId == storeId;
    }
    // True when the application's activated list holds an entry for this folder.
    bool IsActivated(const CProcessExeApp& app) const;
};

using ActivatedFolderList = std::vector<ST_ACTIVATED_RULE_STORE_PATH_DATA>;

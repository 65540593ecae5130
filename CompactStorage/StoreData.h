// The compaction tool's view of the profile: one listed personal-folder store, and the list of
// them that the store dialog and the compaction worker each own.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CStoreData {
public:
    virtual ~CStoreData() = default;

    QString m_strDisplayName;
    QString m_strServiceLibrary;
    // The service's UID as decimal bytes joined without separators; compared for equality only.
    QString m_strServiceKey;
    std::int32_t m_nSelected = 0;
    // Position among the listed stores, and the store's row in the store dialog.
    std::int32_t m_nIndex = 0;
};

// Freeing the list deletes its elements.
using CStoreList = std::vector<std::unique_ptr<CStoreData>>;

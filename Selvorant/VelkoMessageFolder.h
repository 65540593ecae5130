// The rule editing windows: the picker of one Outlook folder, by the program's session.
#pragma once

#include <memory>

#include "common/rules/RuleRecord.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

// Shows the stores and folders with the preset folder selected and returns the chosen folder's
// path (store name and folder names joined with "\") and its two entry identifiers.
class CVelkoMessageFolder : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CVelkoMessageFolder(QWidget* parent = nullptr);
    ~CVelkoMessageFolder() override;

    QString GetSelectedFolderPath() const { return m_strFolderPath; }
    QString GetSelectedStoreEntryId() const { return m_strStoreEntryId; }
    QString GetSelectedFolderEntryId() const { return m_strFolderEntryId; }

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    platform::ui::ImageList m_imageList;
    platform::ui::TreeCtrl* m_treeFolders = nullptr;
    QString m_strFolderPath;
    std::unique_ptr<std::vector<ST_TREE_STORE_PATH_DEAILS>> m_pTreeRecords;
    QString m_strStoreEntryId;
    QString m_strFolderEntryId;

private:
    void PreselectByPath();
};

// The stores and folders of the program's session into the tree and its records, with the
// pickers' image list; without a session the logon message shows and the tree stays empty.
void FillFolderPickerTree(platform::ui::TreeCtrl& tree, platform::ui::ImageList& images,
                          std::vector<ST_TREE_STORE_PATH_DEAILS>& records);

// The rule editing windows: the picker of the folders a restore of saved attachments visits,
// and of the restore's kind.
#pragma once

#include <memory>
#include <vector>

#include "common/rules/RuleRecord.h"
#include "common/windows/GenericListCtrl.h"
#include "common/windows/GenericTree.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"

// Folders are ticked in a check-box tree (a tick ticks nothing else) and listed beside it; OK
// returns one record per ticked folder, in tree-fill order, with an empty stamp and both entry
// identifiers without trailing blanks, and the kind: 0 from the rollback data, 1 from the links
// and description texts.
class CRestoreAttachmentFolderDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CRestoreAttachmentFolderDlg(QWidget* parent = nullptr);
    ~CRestoreAttachmentFolderDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    platform::ui::ImageList m_imageList;
    platform::ui::Button* m_btnSelectAll = nullptr;
    platform::ui::Button* m_btnUnselectAll = nullptr;
    CGenericTree m_treeFolders;
    std::unique_ptr<std::vector<ST_TREE_STORE_PATH_DEAILS>> m_pTreeRecords;
    std::unique_ptr<SourceFolderList> m_pSelectedFolders;
    CGenericListCtrl m_listSelected;
    int m_nRestoreKind = 0;

private:
    platform::ui::LRESULT OnTreeCheckChanged(platform::ui::HTREEITEM item);
    void SetAllChecks(bool check);
    void SetCheckBelow(platform::ui::HTREEITEM item, bool check);
    void SetNodeCheck(platform::ui::HTREEITEM item, bool check);
    void RebuildSelectedList();
};

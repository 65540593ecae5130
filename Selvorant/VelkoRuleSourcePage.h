// The rule editing windows: step 2 of the rule wizard, the Outlook folders the rule reads.
#pragma once

#include <vector>

#include "Selvorant/PropertyPageExGen.h"
#include "common/rules/RuleRecord.h"
#include "common/windows/GenericListCtrl.h"
#include "common/windows/GenericTree.h"
#include "platform/ui/ImageList.h"

class CVelkoRuleSheet;

// The folder the page posts itself to tick the edited rule's folders once the tree is there.
constexpr unsigned WM_APP_TICK_STORED_FOLDERS = platform::ui::WM_USER;

// Shows the stores and folders of the program's Outlook session as a check-box tree (filled
// once per wizard run), ticks the folders the edited rule names, lists the ticked folders beside
// the tree and on Next makes them the rule's source folders.
class CVelkoRuleSourcePage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleSourcePage();
    ~CVelkoRuleSourcePage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;

    CGenericTree m_treeCtrl;
    CGenericListCtrl m_listCtrl;
    platform::ui::ImageList m_imageList;
    // One record per tree item, in fill order.
    std::vector<ST_TREE_STORE_PATH_DEAILS> m_lstNodes;

private:
    CVelkoRuleSheet* sheet() const;
    // Fills the tree from the program's session with the wizard held still; false without one.
    bool FillTree();
    platform::ui::LRESULT OnTickStoredFolders();
    platform::ui::LRESULT OnTreeCheckChanged(platform::ui::HTREEITEM item);
    void SetAllChecks(bool check);
    void SetCheckBelow(platform::ui::HTREEITEM item, bool check);
    void SetNodeCheck(platform::ui::HTREEITEM item, bool check);
    void RefreshSelectedList();
};

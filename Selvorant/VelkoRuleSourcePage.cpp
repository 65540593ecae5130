/*
 * Shows the folders of the Outlook session as a tree with check boxes and turns the ticked ones
 * into the rule's source folders. Activation fills the tree once, then posts a message whose
 * handler ticks the folders stored in the rule. The node records are the link between the parts:
 * ticks are copied into them, the list beside the tree is rebuilt from them, and Next builds the
 * rule's folders from them. A change to a tick therefore has to reach the tree, the record and the
 * list.
 */
#include "Selvorant/VelkoRuleSourcePage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/SelvorantApp.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

CVelkoRuleSourcePage::CVelkoRuleSourcePage() : CPropertyPageExGen(IDD_SOURCE_PAGE, IDB_BANNER_SOURCE) {
    AddRuleWizardSteps();
    onMessage(WM_APP_TICK_STORED_FOLDERS, [this](WPARAM, LPARAM) { return OnTickStoredFolders(); });
    // The message carries the handle of the changed tree item in its lParam.
    onMessage(WM_APP_TREE_CHECK_CHANGED, [this](WPARAM, LPARAM lParam) {
        return OnTreeCheckChanged(reinterpret_cast<HTREEITEM>(lParam));
    });
    onClicked(IDC_SELECT_ALL, [this] { SetAllChecks(true); });
    onClicked(IDC_UNSELECT_ALL, [this] { SetAllChecks(false); });
}

CVelkoRuleSourcePage::~CVelkoRuleSourcePage() = default;

CVelkoRuleSheet* CVelkoRuleSourcePage::sheet() const { return RuleSheetOf(this); }

bool CVelkoRuleSourcePage::OnInitDialog() {
    // The tree and list objects are attached to their controls before the base call and before
    // anything is added to them.
    SubclassDlgItem(IDC_FOLDER_TREE, &m_treeCtrl);
    SubclassDlgItem(IDC_SELECTED_FOLDERS, &m_listCtrl);
    CPropertyPageExGen::OnInitDialog();
    m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
    // Pictures are found by index, so this order matters: the strip comes first, then the store
    // icon, then the folder icon. Magenta in the strip becomes transparent.
    m_imageList.Add(Resources::bitmap(IDB_FOLDER_STRIP), RGB(0xFF, 0x00, 0xFF));
    m_imageList.Add(Resources::icon(IDI_STORE));
    m_imageList.Add(Resources::icon(IDI_FOLDER));
    m_treeCtrl.SetImageList(&m_imageList, TVSIL_NORMAL);
    m_listCtrl.InsertColumn(0, QStringLiteral("Selected Folder(s) List"), LVCFMT_LEFT, 200);
    m_listCtrl.m_nMinColumnWidth = 30;
    m_nBannerHeight = 70;
    m_nCurrentStep = 2;
    CreateStepLabels();
    if (auto* all = item<Button>(IDC_SELECT_ALL)) {
        all->SetImage(IDI_SELECT_ALL);
        all->SetTooltip(QStringLiteral("Select all folders"));
    }
    if (auto* none = item<Button>(IDC_UNSELECT_ALL)) {
        none->SetImage(IDI_UNSELECT_ALL);
        none->SetTooltip(QStringLiteral("Unselect all folders"));
    }
    return true;
}

bool CVelkoRuleSourcePage::OnSetActive() {
    CVelkoRuleSheet* owner = sheet();
    owner->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // The tree is filled only while there are no node records, and a later reload just renews the
    // ticks. The flag is cleared only after a successful fill, so without a session the next
    // activation tries again.
    if (owner->GetPageReload(this) == 1) {
        bool filledNow = false;
        bool filled = false;
        if (m_lstNodes.empty()) {
            filledNow = true;
            filled = FillTree();
        }
        // Posted rather than called, so the ticking runs after this activation has returned.
        PostMessage(this, WM_APP_TICK_STORED_FOLDERS, 0, 0);
        if (filledNow && filled) owner->SetPageReload(0, this);
    }
    return CPropertyPageExGen::OnSetActive();
}

bool CVelkoRuleSourcePage::FillTree() {
    CVelkoRuleSheet* owner = sheet();
    CVelkoRuleGeneralPage* general = owner->GetGeneralPage();
    // The same switch serves both ways: true locks the General page's controls, the wizard
    // buttons, the close box, Cancel and Help, and false releases them. The calls must stay
    // paired, or the wizard would remain locked.
    const auto holdWizard = [&](bool hold) {
        general->EnableControls(!hold);
        owner->SetWizardButtons(hold ? 0 : PSWIZB_BACK | PSWIZB_NEXT);
        owner->setCloseDisabled(hold);
        owner->EnableDlgItem(IDCANCEL, !hold);
        owner->EnableDlgItem(IDHELP, !hold);
    };
    holdWizard(true);
    CSelvorantApp* app = CSelvorantApp::GetApp();
    // Without a session the logon message is shown instead, or an empty text when there is no
    // application object. The wizard is released in either case.
    const bool haveSession = app && app->m_pOutlookFile;
    if (haveSession)
        app->m_pOutlookFile->FillStoreTree(m_treeCtrl, &m_lstNodes);
    else
        MessageBox(app ? app->m_strLogonMessage : QString());
    holdWizard(false);
    return haveSession;
}

// Old ticks are cleared first so that only the rule's folders end up ticked. A stored folder that
// matches no node stays unticked, and the next save leaves it out. The ids are fetched on a copy
// of the list, which keeps the rule's own entries unchanged.
LRESULT CVelkoRuleSourcePage::OnTickStoredFolders() {
    SetAllChecks(false);
    SourceFolderList stored = sheet()->m_ruleInfo.sourceFolders;
    for (ST_SELECTED_STORE_PATH_DEAILS& entry : stored) {
        entry.GetStoreEntryID();
        entry.GetFolderEntryID();
    }
    for (const ST_SELECTED_STORE_PATH_DEAILS& entry : stored) {
        for (ST_TREE_STORE_PATH_DEAILS& node : m_lstNodes) {
            if (node.folderPath.trimmed() != entry.folderPath) continue;
            const bool sameIds = TrimmedTrailingWhiteSpace(node.storeEntryId) == entry.storeEntryId &&
                                 TrimmedTrailingWhiteSpace(node.folderEntryId) == entry.folderEntryId;
            // An equal path is not enough, as two stores can have the same folder path. Either
            // both entry ids agree or the store stamps do: changed ids with an equal stamp still
            // tick the folder, while different ids with a different stamp do not.
            if (!sameIds && node.storeStamp != entry.storeStamp) continue;
            node.checkState = 1;
            m_treeCtrl.SetCheck(static_cast<HTREEITEM>(node.treeItem), true);
        }
    }
    RefreshSelectedList();
    return 1;
}

LRESULT CVelkoRuleSourcePage::OnTreeCheckChanged(HTREEITEM item) {
    for (ST_TREE_STORE_PATH_DEAILS& node : m_lstNodes)
        if (node.treeItem == item) node.checkState = m_treeCtrl.GetCheck(item) ? 1 : 0;
    RefreshSelectedList();
    m_treeCtrl.m_bCheckEnabled = 1;
    return 1;
}

// Changes the tree and the record together but not the list, so callers must finish with
// RefreshSelectedList.
void CVelkoRuleSourcePage::SetNodeCheck(HTREEITEM item, bool check) {
    m_treeCtrl.SetCheck(item, check);
    for (ST_TREE_STORE_PATH_DEAILS& node : m_lstNodes)
        if (node.treeItem == item) node.checkState = check ? 1 : 0;
}

// Calls itself for each child, so it goes as deep as the folders are nested. The item passed in is
// not changed.
void CVelkoRuleSourcePage::SetCheckBelow(HTREEITEM item, bool check) {
    for (HTREEITEM child = m_treeCtrl.GetChildItem(item); child;
         child = m_treeCtrl.GetNextSiblingItem(child)) {
        SetNodeCheck(child, check);
        SetCheckBelow(child, check);
    }
}

// The stores are the root items and siblings of each other. The list is rebuilt once at the end
// instead of once per folder.
void CVelkoRuleSourcePage::SetAllChecks(bool check) {
    for (HTREEITEM store = m_treeCtrl.GetRootItem(); store; store = m_treeCtrl.GetNextSiblingItem(store)) {
        SetNodeCheck(store, check);
        SetCheckBelow(store, check);
    }
    RefreshSelectedList();
}

// Reads the records and not the tree, so the rows follow fill order and not the order of ticking.
void CVelkoRuleSourcePage::RefreshSelectedList() {
    m_listCtrl.DeleteAllItems();
    for (const ST_TREE_STORE_PATH_DEAILS& node : m_lstNodes)
        if (node.checkState == 1) m_listCtrl.InsertItem(m_listCtrl.GetItemCount(), node.folderPath);
}

LRESULT CVelkoRuleSourcePage::OnWizardNext() {
    UpdateData(true);
    // The list mirrors the ticked records, so an empty list means nothing is ticked.
    if (m_listCtrl.GetItemCount() == 0) {
        MessageBox(QStringLiteral("Please select at least one folder."), QString(), MB_OK);
        return -1;
    }
    SourceFolderList chosen;
    for (const ST_TREE_STORE_PATH_DEAILS& node : m_lstNodes) {
        if (node.checkState != 1) continue;
        ST_SELECTED_STORE_PATH_DEAILS folder;
        folder.folderPath = node.folderPath;
        // The ids are saved without trailing white space because OnTickStoredFolders trims the
        // node's ids the same way before comparing them.
        folder.storeEntryId = TrimmedTrailingWhiteSpace(node.storeEntryId);
        folder.folderEntryId = TrimmedTrailingWhiteSpace(node.folderEntryId);
        folder.storeStamp = node.storeStamp;
        chosen.push_back(folder);
    }
    CVelkoRuleSheet* owner = sheet();
    ST_RULE_INFO::CopySourceFolders(&chosen, owner->m_ruleInfo.sourceFolders);
    owner->SetPageReload(0, this);
    return 0;
}

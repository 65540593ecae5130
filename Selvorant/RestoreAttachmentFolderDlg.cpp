/*
 * Lets the user tick folders in a tree and hands the ticked ones back as records. The records
 * filled together with the tree hold the truth: a tick changes a record's checkState, and both the
 * list beside the tree and the result are derived from those states. Single ticks arrive as a
 * message from the tree, while the two buttons walk the whole tree in code.
 */
#include "Selvorant/RestoreAttachmentFolderDlg.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoMessageFolder.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

// The comma expression registers the templates before the base class is given the id, so the
// template exists by the time Dialog is constructed.
CRestoreAttachmentFolderDlg::CRestoreAttachmentFolderDlg(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_RESTORE_FOLDER), parent),
      m_pTreeRecords(std::make_unique<std::vector<ST_TREE_STORE_PATH_DEAILS>>()),
      m_pSelectedFolders(std::make_unique<SourceFolderList>()) {
    onClicked(IDC_SELECT_ALL, [this] { SetAllChecks(true); });
    onClicked(IDC_UNSELECT_ALL, [this] { SetAllChecks(false); });
    onMessage(WM_APP_TREE_CHECK_CHANGED, [this](WPARAM, LPARAM lParam) {
        return OnTreeCheckChanged(reinterpret_cast<HTREEITEM>(lParam));
    });
}

CRestoreAttachmentFolderDlg::~CRestoreAttachmentFolderDlg() = default;

void CRestoreAttachmentFolderDlg::DoDataExchange(DataExchange& dx) {
    dx.Radio(IDC_RESTORE_DELETED, m_nRestoreKind);
    dx.Control(IDC_SELECT_ALL, m_btnSelectAll);
    dx.Control(IDC_UNSELECT_ALL, m_btnUnselectAll);
}

bool CRestoreAttachmentFolderDlg::OnInitDialog() {
    SubclassDlgItem(IDC_FOLDER_TREE, &m_treeFolders);
    SubclassDlgItem(IDC_SELECTED_FOLDERS, &m_listSelected);
    Dialog::OnInitDialog();
    m_listSelected.InsertColumn(0, QStringLiteral("Selected Folder(s) List"), LVCFMT_LEFT, 200);
    FillFolderPickerTree(m_treeFolders, m_imageList, *m_pTreeRecords);
    // The button pointers start as null and are bound in DoDataExchange, so they are used only
    // after the base initialisation.
    m_btnSelectAll->SetImage(IDI_SELECT_ALL);
    m_btnSelectAll->SetTooltip(QStringLiteral("Select all folders"));
    m_btnUnselectAll->SetImage(IDI_UNSELECT_ALL);
    m_btnUnselectAll->SetTooltip(QStringLiteral("Unselect all folders"));
    return true;
}

LRESULT CRestoreAttachmentFolderDlg::OnTreeCheckChanged(HTREEITEM item) {
    const auto data = reinterpret_cast<void*>(m_treeFolders.GetItemData(item));
    const int state = m_treeFolders.GetCheck(item) ? 1 : 0;
    for (ST_TREE_STORE_PATH_DEAILS& record : *m_pTreeRecords)
        if (record.treeItem == data) record.checkState = state;
    RebuildSelectedList();
    m_treeFolders.m_bCheckEnabled = 1;
    return 1;
}

void CRestoreAttachmentFolderDlg::SetNodeCheck(HTREEITEM item, bool check) {
    m_treeFolders.SetCheck(item, check);
    for (ST_TREE_STORE_PATH_DEAILS& record : *m_pTreeRecords)
        if (record.treeItem == item) record.checkState = check ? 1 : 0;
}

// Depth first through all levels below the item; the item itself is left to the caller.
void CRestoreAttachmentFolderDlg::SetCheckBelow(HTREEITEM item, bool check) {
    for (HTREEITEM child = m_treeFolders.GetChildItem(item); child;
         child = m_treeFolders.GetNextSiblingItem(child)) {
        SetNodeCheck(child, check);
        SetCheckBelow(child, check);
    }
}

// Stores are ticked as well as their folders, and the list is rebuilt once at the end instead of
// once per node.
void CRestoreAttachmentFolderDlg::SetAllChecks(bool check) {
    for (HTREEITEM store = m_treeFolders.GetRootItem(); store;
         store = m_treeFolders.GetNextSiblingItem(store)) {
        SetNodeCheck(store, check);
        SetCheckBelow(store, check);
    }
    RebuildSelectedList();
}

// Rebuilding from the records keeps the list in tree-fill order, whatever the order of the ticks.
void CRestoreAttachmentFolderDlg::RebuildSelectedList() {
    m_listSelected.DeleteAllItems();
    for (const ST_TREE_STORE_PATH_DEAILS& record : *m_pTreeRecords)
        if (record.checkState == 1)
            m_listSelected.InsertItem(m_listSelected.GetItemCount(), record.folderPath);
}

void CRestoreAttachmentFolderDlg::OnOK() {
    UpdateData(true);
    // The list mirrors the ticked records, so an empty list means nothing is ticked; the dialog
    // then stays open.
    if (m_listSelected.GetItemCount() == 0) {
        MessageBox(QStringLiteral("Please select at least one folder."), QString(), MB_OK);
        return;
    }
    for (const ST_TREE_STORE_PATH_DEAILS& record : *m_pTreeRecords) {
        if (record.checkState != 1) continue;
        ST_SELECTED_STORE_PATH_DEAILS folder;
        folder.folderPath = record.folderPath;
        folder.storeEntryId = TrimmedTrailingWhiteSpace(record.storeEntryId);
        folder.folderEntryId = TrimmedTrailingWhiteSpace(record.folderEntryId);
        m_pSelectedFolders->push_back(folder);
    }
    EndDialog(IDOK);
}

/*
 * Lets the user pick personal-folder stores and hands the choice to the modal progress window.
 * OnInitDialog builds the check-box list and fills it through LoadStores, after which a store's
 * m_nIndex is also its row. OnOK turns the radio choice and the ticks into each store's
 * m_nSelected, the field the worker tests later. The progress window receives copies, so m_stores
 * does not change while the compaction runs.
 */
#include "CompactStorage/CompactStorageDlg.h"

#include <QAction>
#include <QMenu>

#include "CompactStorage/CompactStorageResources.h"
#include "CompactStorage/MAPIEngine.h"
#include "CompactStorage/SCProgressDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/windows/GenericListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

// The comma expression registers the templates before the base class receives the dialog's id; the
// constructor body would run too late for that.
CCompactStorageDlg::CCompactStorageDlg(platform::win::HWND owner, QWidget* parent)
    : Dialog((RegisterCompactStorageTemplates(), IDD), parent), m_hOwner(owner) {
    onClicked(IDC_ALL_STORAGES, [this] { OnAllStorages(); });
    onClicked(IDC_SELECTED_STORAGES, [this] { OnSelectedStorages(); });
}

CCompactStorageDlg::~CCompactStorageDlg() = default;

void CCompactStorageDlg::DoDataExchange(DataExchange& dx) { dx.Radio(IDC_ALL_STORAGES, m_nScope); }

bool CCompactStorageDlg::OnInitDialog() {
    m_pStoreList = new CGenericListCtrl;
    SubclassDlgItem(IDC_STORE_LIST, m_pStoreList);
    Dialog::OnInitDialog();

    m_pStoreList->m_nMinColumnWidth = 20;
    // Column 0 has no text and is only as wide as the check box needs; the name column takes the
    // remaining width.
    m_pStoreList->InsertColumn(0, QString(), LVCFMT_LEFT, 20);
    m_pStoreList->InsertColumn(1, QStringLiteral("Store Name"), LVCFMT_LEFT,
                               m_pStoreList->contentsRect().width() - 20);
    m_pStoreList->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);

    LoadStores();

    const QIcon icon = Resources::icon(IDI_COMPACT_NOW);
    if (!icon.isNull()) {
        if (auto* button = item<Button>(IDOK)) {
            button->SetImage(icon);
            button->SetTooltip(QStringLiteral("Compact selected storage"));
        }
    }
    return true;
}

void CCompactStorageDlg::LoadStores() {
    m_stores.clear();
    {
        // The inner block ends the engine, and with it this MAPI session, before the list is
        // filled.
        CMAPIEngine engine;
        engine.EnumeratePstStores(m_stores);
    }
    m_pStoreList->DeleteAllItems();
    for (std::size_t i = 0; i < m_stores.size(); ++i) m_pStoreList->InsertItem(int(i), QString());
    for (const auto& store : m_stores) m_pStoreList->SetItemText(store->m_nIndex, 1, store->m_strDisplayName);
}

void CCompactStorageDlg::OnAllStorages() { m_pStoreList->setEnabled(false); }

void CCompactStorageDlg::OnSelectedStorages() { m_pStoreList->setEnabled(true); }

void CCompactStorageDlg::OnOK() {
    UpdateData(true);
    bool any = false;
    // Behind && the tick becomes exactly 0 or 1. With three stores, scope 1 and only row 2 ticked,
    // the values are 0, 0, 1.
    for (const auto& store : m_stores) {
        if (m_nScope == 0)
            store->m_nSelected = 1;
        else
            store->m_nSelected =
                store->m_nIndex < int(m_stores.size()) && m_pStoreList->GetCheck(store->m_nIndex);
        any = any || store->m_nSelected == 1;
    }
    // An empty store list ends up here too, and the dialog stays open.
    if (!any) {
        MessageBox(QStringLiteral("Please select at least one store."), PRODUCT_TITLE, MB_OK);
        return;
    }
    EnableCloseItem(false);
    EnableControls(false);
    {
        CSCProgressDlg progress(this);
        progress.SetStores(m_stores);
        progress.DoModal();
    }
    EnableCloseItem(true);
    EnableControls(true);
    EndDialog(IDOK);
}

void CCompactStorageDlg::EnableCloseItem(bool enable) {
    // OnSysCommand tests this flag, so a close command is refused even when it does not come from
    // the menu item.
    m_bCloseDisabled = !enable;
    for (QAction* action : GetSystemMenu()->actions())
        if (action->data().toUInt() == SC_CLOSE) action->setEnabled(enable);
}

void CCompactStorageDlg::EnableControls(bool enable) {
    for (int id : {IDOK, IDCANCEL, IDC_ALL_STORAGES, IDC_SELECTED_STORAGES, IDC_STORE_LIST})
        EnableDlgItem(id, enable);
}

void CCompactStorageDlg::OnSysCommand(unsigned command) {
    if (command == SC_CLOSE && m_bCloseDisabled) return;
    Dialog::OnSysCommand(command);
}

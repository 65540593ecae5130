// The store dialog "Compact Storage": the personal-folder stores of the default profile in a
// check-box list, the choice between all of them and the ticked ones, and "Compact Now", which
// runs the compaction's progress window and then ends the dialog.
#pragma once

#include "CompactStorage/StoreData.h"
#include "platform/ui/Dialog.h"

class CGenericListCtrl;

class CCompactStorageDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    static constexpr int IDD = 102;
    // `owner` is the window that started the program (another program's); the dialog stays a
    // top-level window.
    explicit CCompactStorageDlg(platform::win::HWND owner = 0, QWidget* parent = nullptr);
    ~CCompactStorageDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void LoadStores();
    void OnAllStorages();
    void OnSelectedStorages();
    void OnOK() override;

    platform::win::HWND owner() const { return m_hOwner; }
    const CStoreList& stores() const { return m_stores; }
    CGenericListCtrl* storeList() const { return m_pStoreList; }
    // 0 "All storages", 1 "Selected storages".
    int m_nScope = 0;

protected:
    // While the compaction runs the dialog cannot be closed.
    void OnSysCommand(unsigned command) override;

private:
    // The system menu's Close item, and the close box and WM_CLOSE with it.
    void EnableCloseItem(bool enable);
    void EnableControls(bool enable);

    platform::win::HWND m_hOwner;
    CStoreList m_stores;
    CGenericListCtrl* m_pStoreList = nullptr;
    bool m_bCloseDisabled = false;
};

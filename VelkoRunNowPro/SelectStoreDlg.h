// The "Select Store" dialog of the link update: the user ticks the mail folders whose messages
// carry links, names the disk folder the saved attachments used to lie in and the one they lie
// in now, and presses "Update Link", which checks the entries and runs the Update Link window.
#pragma once

#include <QString>

#include "common/outlook/OrbanelOutlookFile.h"
#include "common/rules/RuleRecord.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"

class CGenericTree;
class CGenericListCtrl;

class CSelectStoreDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 130;
    static constexpr int IDC_SELECT_ALL = 1000;
    static constexpr int IDC_STORE_TREE = 1001;
    static constexpr int IDC_UNSELECT_ALL = 1002;
    static constexpr int IDC_SELECTED_LIST = 1003;
    static constexpr int IDC_OLD_PATH = 1004;
    static constexpr int IDC_NEW_PATH = 1005;
    static constexpr int IDC_BROWSE_OLD = 1006;
    static constexpr int IDC_BROWSE_NEW = 1007;

    // `owner`: the window of the main program the dialog belongs to (0: none); kept only, as a
    // window of another process cannot parent this one.
    explicit CSelectStoreDlg(platform::win::HWND owner = 0, QWidget* parent = nullptr);
    ~CSelectStoreDlg() override;

    platform::win::HWND ownerWindow() const { return m_owner; }
    CGenericTree* storeTree() const;
    CGenericListCtrl* selectedList() const;
    const StoreTreeRecordList& treeRecords() const { return m_treeRecords; }

    // What the Update Link window takes when it opens: both paths as checked, and the ticked
    // folders in tree order.
    QString oldFolderPath() const { return m_oldPath; }
    QString newFolderPath() const { return m_newPath; }
    const SourceFolderList& chosenFolders() const { return m_chosen; }

protected:
    void createWindow() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    // "Update Link": the checks in order, then the Update Link window, then the end with OK.
    void OnOK() override;

private:
    platform::ui::LRESULT OnTreeCheckChanged(platform::ui::LPARAM item);
    void SetAllChecks(bool check);
    void OnBrowse(bool oldPath);
    void RebuildSelectedList();
    void FillTree();

    platform::win::HWND m_owner;
    platform::ui::ImageList m_images;
    StoreTreeRecordList m_treeRecords;
    SourceFolderList m_chosen;
    QString m_oldPath;
    QString m_newPath;
};

/*
 * Lets the user tick mail folders in a tree and name an old and a new disk folder, then opens the
 * window for the link update. The tick state lives in m_treeRecords: FillTree loads it along with
 * the tree, a check message or the select buttons change it, and RebuildSelectedList and OnOK read
 * it. The mail session is needed only while the tree is filled and is logged off before the user
 * can choose anything. OnOK checks the input, copies the ticked records to m_chosen and hands over
 * to CUpdateLinkDlg.
 */
#include "VelkoRunNowPro/SelectStoreDlg.h"

#include <QFileInfo>
#include <functional>

#include "VelkoRunNowPro/UpdateLinkDlg.h"
#include "VelkoRunNowPro/VelkoRunNowProDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/windows/ButtonLooks.h"
#include "common/windows/GenericListCtrl.h"
#include "common/windows/GenericTree.h"
#include "platform/com/ComError.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {

constexpr int kFolderStrip = 131;
constexpr int kMailIcon = 133;
constexpr int kFolderIcon = 134;

// Runs from the constructor's initializer list, because the base class is given the template id
// and the template has to be registered by then. Later dialogs find it and skip the registration.
int registeredTemplate() {
    RegisterRunNowResources();
    if (!findTemplate(CSelectStoreDlg::kTemplate)) {
        using D = CSelectStoreDlg;
        DialogTemplate t;
        t.id = D::kTemplate;
        t.caption = QStringLiteral("Select Store");
        t.dlu = QSize(316, 220);
        t.controls = {
            {D::IDC_SELECT_ALL, ControlKind::PushButton, QStringLiteral("Select All"), QRect(7, 14, 63, 14),
             Group},
            {D::IDC_UNSELECT_ALL, ControlKind::PushButton, QStringLiteral("Unselect All"),
             QRect(81, 15, 72, 14), 0},
            {D::IDC_STORE_TREE, ControlKind::CheckTree, QString(), QRect(7, 34, 146, 110), CheckBoxes},
            {D::IDC_SELECTED_LIST, ControlKind::ListCtrl, QString(), QRect(163, 34, 146, 110), 0},
            {0, ControlKind::Static, QStringLiteral("Old folder path"), QRect(7, 158, 71, 8), 0},
            {D::IDC_OLD_PATH, ControlKind::Edit, QString(), QRect(79, 154, 175, 14), 0},
            {D::IDC_BROWSE_OLD, ControlKind::PushButton, QStringLiteral("Browse..."), QRect(259, 154, 50, 14),
             0},
            {0, ControlKind::Static, QStringLiteral("New folder path"), QRect(7, 176, 72, 8), 0},
            {D::IDC_NEW_PATH, ControlKind::Edit, QString(), QRect(80, 173, 173, 14), 0},
            {D::IDC_BROWSE_NEW, ControlKind::PushButton, QStringLiteral("Browse..."), QRect(259, 173, 50, 14),
             0},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("Update Link"), QRect(195, 199, 58, 14), 0},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(259, 199, 50, 14), 0},
        };
        registerTemplate(t);
    }
    return CSelectStoreDlg::kTemplate;
}

QString WithoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

// Visits an item before its children and then goes on to its next sibling. Siblings are walked in
// the loop and only children recurse, so the call depth follows the depth of the tree, not the
// number of folders. A null item ends the walk, which covers leaves.
void ForEachItem(CGenericTree& tree, HTREEITEM item, const std::function<void(HTREEITEM)>& visit) {
    for (; item; item = tree.GetNextSiblingItem(item)) {
        visit(item);
        ForEachItem(tree, tree.GetChildItem(item), visit);
    }
}

}  // namespace

CSelectStoreDlg::CSelectStoreDlg(platform::win::HWND owner, QWidget* parent)
    : Dialog(registeredTemplate(), parent), m_owner(platform::win::IsWindow(owner) ? owner : 0) {
    setFixedSize(dluToPixels(findTemplate(kTemplate)->dlu));
    onClicked(IDC_SELECT_ALL, [this] { SetAllChecks(true); });
    onClicked(IDC_UNSELECT_ALL, [this] { SetAllChecks(false); });
    onClicked(IDC_BROWSE_OLD, [this] { OnBrowse(true); });
    onClicked(IDC_BROWSE_NEW, [this] { OnBrowse(false); });
    onMessage(WM_APP_TREE_CHECK_CHANGED, [this](WPARAM, LPARAM item) { return OnTreeCheckChanged(item); });
}

CSelectStoreDlg::~CSelectStoreDlg() = default;

CGenericTree* CSelectStoreDlg::storeTree() const { return item<CGenericTree>(IDC_STORE_TREE); }

CGenericListCtrl* CSelectStoreDlg::selectedList() const { return item<CGenericListCtrl>(IDC_SELECTED_LIST); }

void CSelectStoreDlg::createWindow() {
    Dialog::createWindow();
    SubclassDlgItem(IDC_STORE_TREE, new CGenericTree);
    SubclassDlgItem(IDC_SELECTED_LIST, new CGenericListCtrl);
}

void CSelectStoreDlg::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_OLD_PATH, m_oldPath);
    dx.Text(IDC_NEW_PATH, m_newPath);
}

bool CSelectStoreDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CGenericTree* tree = storeTree();
    // Pure magenta in the strip is taken as transparent. Images are numbered in the order they are
    // added, so the two icons follow the strip's pictures, and changing the order changes which
    // picture an index shows.
    m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
    m_images.Add(Resources::bitmap(kFolderStrip), RGB(255, 0, 255));
    m_images.Add(Resources::icon(kMailIcon));
    m_images.Add(Resources::icon(kFolderIcon));
    if (tree) tree->SetImageList(&m_images);
    if (CGenericListCtrl* list = selectedList())
        list->InsertColumn(0, QStringLiteral("Selected Folder(s) List"), LVCFMT_LEFT, 200);
    FillTree();
    SetButtonLooks(*this, {{IDC_SELECT_ALL, 138, "Select all folders"},
                           {IDC_UNSELECT_ALL, 137, "Unselect all folders"},
                           {IDOK, 139, "Update Link"},
                           {IDC_BROWSE_OLD, 136, "Select old folder name"},
                           {IDC_BROWSE_NEW, 136, "Select new folder name"}});
    return true;
}

void CSelectStoreDlg::FillTree() {
    CGenericTree* tree = storeTree();
    if (!tree) return;
    COrbanelOutlookFile session;
    QString error;
    bool loggedOn = false;
    try {
        // Logon can fail in two ways, by returning false or by throwing; both end in the same
        // message box. The dialog then stays open with an empty tree, and OnOK refuses because no
        // folder is selected.
        loggedOn = session.Logon(error);
    } catch (const platform::com::ComError& e) {
        loggedOn = false;
        error = e.description();
    }
    if (!loggedOn) {
        platform::ui::MessageBox(this, error, PRODUCT_TITLE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    session.FillStoreTree(*tree, &m_treeRecords);
    for (HTREEITEM store = tree->GetRootItem(); store; store = tree->GetNextSiblingItem(store))
        tree->Expand(store, TVE_EXPAND);
    session.Logoff();
}

LRESULT CSelectStoreDlg::OnTreeCheckChanged(LPARAM lParam) {
    CGenericTree* tree = storeTree();
    if (!tree) return 1;
    const auto item = reinterpret_cast<HTREEITEM>(lParam);
    // A record belongs to the item whose data equals its treeItem, so the match goes through the
    // item data, not the handle from the message.
    const quintptr data = tree->GetItemData(item);
    const std::int32_t state = tree->GetCheck(item) ? 1 : 0;
    for (ST_TREE_STORE_PATH_DEAILS& record : m_treeRecords)
        if (reinterpret_cast<quintptr>(record.treeItem) == data) record.checkState = state;
    RebuildSelectedList();
    tree->m_bCheckEnabled = 1;
    return 1;
}

void CSelectStoreDlg::SetAllChecks(bool check) {
    CGenericTree* tree = storeTree();
    if (!tree) return;
    ForEachItem(*tree, tree->GetRootItem(), [&](HTREEITEM item) {
        tree->SetCheck(item, check);
        const quintptr data = tree->GetItemData(item);
        // The records are set here directly, without counting on a check message for each
        // SetCheck, and the list is rebuilt once after the walk instead of once per folder.
        for (ST_TREE_STORE_PATH_DEAILS& record : m_treeRecords)
            if (reinterpret_cast<quintptr>(record.treeItem) == data) record.checkState = check ? 1 : 0;
    });
    RebuildSelectedList();
}

void CSelectStoreDlg::RebuildSelectedList() {
    CGenericListCtrl* list = selectedList();
    if (!list) return;
    list->DeleteAllItems();
    // Folders appear in the order of the records, whatever order they were ticked in.
    for (const ST_TREE_STORE_PATH_DEAILS& record : m_treeRecords)
        if (record.checkState == 1) list->InsertItem(list->GetItemCount(), record.GetFolderPath());
}

void CSelectStoreDlg::OnBrowse(bool oldPath) {
    const QString chosen =
        Shell::browseForFolder(this, oldPath ? QStringLiteral("Select old location of saved attachments")
                                             : QStringLiteral("Select new location of saved attachments"));
    if (chosen.isEmpty()) return;
    // Both edits are read first, since writing the members back below refreshes both and would
    // otherwise undo text typed in the other one.
    UpdateData(true);
    (oldPath ? m_oldPath : m_newPath) = chosen;
    UpdateData(false);
}

void CSelectStoreDlg::OnOK() {
    UpdateData(true);
    // Trimmed before the checks, so a path of blanks counts as empty and two paths that differ
    // only in trailing blanks count as the same. Leading blanks stay.
    m_oldPath = WithoutTrailingBlanks(m_oldPath);
    m_newPath = WithoutTrailingBlanks(m_newPath);
    const CGenericListCtrl* list = selectedList();
    // The first failing check gives the message. Only the new folder has to exist; the old one may
    // be gone after the move.
    QString problem;
    if (!list || list->GetItemCount() == 0)
        problem = QStringLiteral("Please select at least one folder.");
    else if (m_oldPath.isEmpty())
        problem = QStringLiteral("Select old location of saved attachments.");
    else if (m_newPath.isEmpty())
        problem = QStringLiteral("Select new location of saved attachments.");
    else if (m_oldPath == m_newPath)
        problem = QStringLiteral("Old and new folder path must be different.");
    else if (!QFileInfo(m_newPath + QLatin1Char('/')).isDir())
        problem = QStringLiteral("Please select the existing new folder path using browse button.");
    if (!problem.isEmpty()) {
        platform::ui::MessageBox(this, problem, PRODUCT_TITLE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_chosen.clear();
    for (ST_TREE_STORE_PATH_DEAILS record : m_treeRecords) {
        if (record.checkState != 1) continue;
        ST_SELECTED_STORE_PATH_DEAILS chosen;
        chosen.SetFolderPath(record.GetFolderPath());
        chosen.SetStoreEntryID(record.GetStoreEntryID());
        chosen.SetFolderEntryID(record.GetFolderEntryID());
        m_chosen.push_back(chosen);
    }
    // The links window is given this dialog, so the paths and m_chosen are settled before it is
    // made. Its result is not looked at: this dialog ends with IDOK either way.
    CUpdateLinkDlg links(this);
    links.DoModal();
    EndDialog(IDOK);
}

#include "Selvorant/VelkoMessageFolder.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/SelvorantApp.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

void FillFolderPickerTree(TreeCtrl& tree, ImageList& images,
                          std::vector<ST_TREE_STORE_PATH_DEAILS>& records) {
    images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
    images.Add(Resources::bitmap(IDB_FOLDER_STRIP), RGB(0xFF, 0x00, 0xFF));
    images.Add(Resources::icon(IDI_STORE));
    images.Add(Resources::icon(IDI_FOLDER));
    tree.SetImageList(&images, TVSIL_NORMAL);
    CSelvorantApp* app = CSelvorantApp::GetApp();
    if (app && app->m_pOutlookFile)
        app->m_pOutlookFile->FillStoreTree(tree, &records);
    else
        platform::ui::MessageBox(tree.window(), app ? app->m_strLogonMessage : QString(), QString(), MB_OK);
}

CVelkoMessageFolder::CVelkoMessageFolder(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_MESSAGE_FOLDER), parent),
      m_pTreeRecords(std::make_unique<std::vector<ST_TREE_STORE_PATH_DEAILS>>()) {}

CVelkoMessageFolder::~CVelkoMessageFolder() = default;

void CVelkoMessageFolder::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_MESSAGE_FOLDER_TREE, m_treeFolders);
}

bool CVelkoMessageFolder::OnInitDialog() {
    Dialog::OnInitDialog();
    FillFolderPickerTree(*m_treeFolders, m_imageList, *m_pTreeRecords);
    PreselectByPath();
    return true;
}

void CVelkoMessageFolder::PreselectByPath() {
    TreeCtrl& tree = *m_treeFolders;
    const HTREEITEM first = tree.GetFirstVisibleItem();
    if (m_strFolderPath.isEmpty()) {
        if (first) tree.SelectItem(first);
        return;
    }
    const qsizetype slash = m_strFolderPath.indexOf(QLatin1Char('\\'));
    const QString storeName = slash < 0 ? QString() : m_strFolderPath.left(slash);
    QString rest = slash < 0 ? m_strFolderPath : m_strFolderPath.mid(slash + 1);
    HTREEITEM node = nullptr;
    for (HTREEITEM item = first; item; item = tree.GetNextVisibleItem(item))
        if (tree.GetItemText(item) == storeName) {
            node = item;
            break;
        }
    if (node) {
        tree.Expand(node, TVE_EXPAND);
        tree.SelectItem(node);
    }
    const auto childNamed = [&](HTREEITEM parent, const QString& name) -> HTREEITEM {
        for (HTREEITEM child = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); child;
             child = tree.GetNextSiblingItem(child))
            if (tree.GetItemText(child) == name) return child;
        return nullptr;
    };
    while (rest.contains(QLatin1Char('\\'))) {
        const qsizetype cut = rest.indexOf(QLatin1Char('\\'));
        node = childNamed(node, rest.left(cut));
        if (node) tree.Expand(node, TVE_EXPAND);
        rest = rest.mid(cut + 1);
    }
    if (HTREEITEM last = childNamed(node, rest)) tree.SelectItem(last);
}

void CVelkoMessageFolder::OnOK() {
    const HTREEITEM selected = m_treeFolders->GetSelectedItem();
    if (!selected) return;
    QStringList names;
    for (HTREEITEM item = selected; item; item = m_treeFolders->GetParentItem(item))
        names.prepend(m_treeFolders->GetItemText(item));
    m_strFolderPath = names.join(QLatin1Char('\\'));
    const auto data = reinterpret_cast<void*>(m_treeFolders->GetItemData(selected));
    for (const ST_TREE_STORE_PATH_DEAILS& record : *m_pTreeRecords)
        if (record.treeItem == data) {
            m_strStoreEntryId = TrimmedTrailingWhiteSpace(record.storeEntryId);
            m_strFolderEntryId = TrimmedTrailingWhiteSpace(record.folderEntryId);
            break;
        }
    EndDialog(IDOK);
}

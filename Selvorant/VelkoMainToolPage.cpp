#include "Selvorant/VelkoMainToolPage.h"

#include <QPainter>

#include "Selvorant/LogMenagerDlg.h"
#include "Selvorant/RestoreAttachmentFolderDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {

struct ToolButton {
    int id;
    const char* caption;
    const char* tip;
    int icon;
};
constexpr ToolButton kButtons[] = {
    {IDC_TOOL_UPDATE_LINK, "Update Link",
     "Update the attachment links if you have moved the saved attachments to another location",
     IDI_TOOL_UPDATE_LINK},
    {IDC_TOOL_RESTORE, "Restore Attachment", "Restore attachments and replace info files with actual files",
     IDI_TOOL_RESTORE},
    {IDC_TOOL_COMPACT, "Compact Storage", "Compact PST file to reduce its size", IDI_TOOL_COMPACT},
    {IDC_TOOL_VIEW_LOGS, "View Logs", "See the log(s)", IDI_TOOL_VIEW_LOGS},
};

// The four tools' pictures, drawn at any size: a chain link, a paper clip coming back into an
// envelope, a squeezed box, and a page of lines.
QPixmap drawTool(int icon, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    const QColor blue(0x1F, 0x4E, 0x99);
    const QColor paper(0xF4, 0xF8, 0xFF);
    p.setPen(QPen(blue, 2));
    switch (icon) {
        case IDI_TOOL_UPDATE_LINK:
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(3, 11, 15, 10), 5, 5);
            p.drawRoundedRect(QRectF(14, 11, 15, 10), 5, 5);
            break;
        case IDI_TOOL_RESTORE:
            p.setBrush(paper);
            p.drawRect(QRectF(3, 12, 26, 17));
            p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(16, 22), QPointF(29, 12)}));
            p.setPen(QPen(QColor(0x2E, 0x8B, 0x3A), 2.5));
            p.drawLine(QPointF(16, 3), QPointF(16, 14));
            p.drawPolyline(QPolygonF({QPointF(11, 9), QPointF(16, 14), QPointF(21, 9)}));
            break;
        case IDI_TOOL_COMPACT:
            p.setBrush(QColor(0xE8, 0xC8, 0x7A));
            p.drawRect(QRectF(8, 10, 16, 14));
            p.drawLine(QPointF(2, 17), QPointF(7, 17));
            p.drawLine(QPointF(25, 17), QPointF(30, 17));
            p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(7, 17), QPointF(4, 20)}));
            p.drawPolyline(QPolygonF({QPointF(28, 14), QPointF(25, 17), QPointF(28, 20)}));
            break;
        default:
            p.setBrush(paper);
            p.drawRect(QRectF(7, 3, 18, 26));
            for (int y = 9; y <= 23; y += 5) p.drawLine(QPointF(10, y), QPointF(22, y));
            break;
    }
    return pixmap;
}

void registerToolPageResources() {
    static const bool done = [] {
        DialogTemplate t;
        t.id = IDD_MAIN_TOOLS;
        t.caption = QStringLiteral("Tools");
        t.dlu = QSize(320, 200);
        int y = 14;
        for (const ToolButton& b : kButtons) {
            t.controls.push_back(
                {b.id, ControlKind::PushButton, QString::fromLatin1(b.caption), QRect(20, y, 130, 30), 0});
            y += 40;
        }
        registerTemplate(t);
        for (int icon : {IDI_TOOL_COMPACT, IDI_TOOL_VIEW_LOGS, IDI_TOOL_RESTORE, IDI_TOOL_UPDATE_LINK})
            Resources::registerIcon(icon, [icon](int size) { return drawTool(icon, size); });
        return true;
    }();
    (void)done;
}

}  // namespace

CVelkoMainToolPage::CVelkoMainToolPage() : PropertyPage(IDD_MAIN_TOOLS, QStringLiteral("Tools")) {
    registerToolPageResources();
    onClicked(IDC_TOOL_UPDATE_LINK, [this] { OnBnClickedUpdateLink(); });
    onClicked(IDC_TOOL_RESTORE, [this] { OnBnClickedRestoreAttachment(); });
    onClicked(IDC_TOOL_COMPACT, [this] { OnBnClickedCompactStorage(); });
    onClicked(IDC_TOOL_VIEW_LOGS, [this] { OnBnClickedViewLogs(); });
    onMessage(WM_APP_WORK_DONE, [this](WPARAM, LPARAM) { return OnWorkDone(); });
}

bool CVelkoMainToolPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    for (const ToolButton& b : kButtons) {
        if (auto* button = item<Button>(b.id)) {
            button->SetImage(b.icon);
            button->setIconSize(QSize(32, 32));
            button->SetTooltip(QString::fromLatin1(b.tip));
        }
    }
    return true;
}

bool CVelkoMainToolPage::OnKillActive() { return m_bIdle == 0 ? false : PropertyPage::OnKillActive(); }

void CVelkoMainToolPage::OnBnClickedUpdateLink() {
    if (m_bIdle == 0) return;
    m_bIdle = 0;
    StartLauncherThread(UpdateLinkLauncher(GetSafeHwnd()));
}

void CVelkoMainToolPage::OnBnClickedRestoreAttachment() {
    if (m_bIdle == 0) return;
    CRestoreAttachmentFolderDlg dialog(this);
    if (dialog.DoModal() != IDOK || !dialog.m_pSelectedFolders || dialog.m_pSelectedFolders->empty()) return;
    ST_RESTORE_HANDOVER_HEADER header;
    header.restoreKind = dialog.m_nRestoreKind;
    header.ownerWindow = std::int32_t(GetSafeHwnd());
    QList<ST_HANDOVER_FOLDER> folders;
    for (ST_SELECTED_STORE_PATH_DEAILS& folder : *dialog.m_pSelectedFolders)
        folders.push_back({folder.GetStoreEntryID(), folder.GetFolderEntryID(), folder.GetFolderPath()});
    header.folderCount = std::int32_t(folders.size());
    // A missing temporary folder or a file that cannot be written ends the click, still idle.
    if (!WriteRestoreHandOverFile(header, folders)) return;
    m_bIdle = 0;
    StartLauncherThread(RestoreLauncher(GetSafeHwnd()));
}

void CVelkoMainToolPage::OnBnClickedCompactStorage() {
    if (m_bIdle == 0) return;
    m_bIdle = 0;
    StartLauncherThread(CompactStorageLauncher(GetSafeHwnd()));
}

void CVelkoMainToolPage::OnBnClickedViewLogs() {
    if (m_bIdle == 0) return;
    CLogMenagerDlg viewer(this);
    viewer.DoModal();
    m_bIdle = 1;
}

LRESULT CVelkoMainToolPage::OnWorkDone() {
    m_bIdle = 1;
    return 1;
}

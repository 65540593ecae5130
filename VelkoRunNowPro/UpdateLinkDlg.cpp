/*
 * Runs the link update in a progress window. The window's thread fills one context with the paths
 * and folders of the Select Store dialog and with its own grids, then starts a worker on it. The
 * worker wires the context into a folder walk whose per-message step has the Outlook session
 * rewrite the links. While both threads run they meet in the context's abort flag and its count of
 * foreign attachments, which are atomic; the count can add a line to the end message.
 */
#include "VelkoRunNowPro/UpdateLinkDlg.h"

#include "VelkoRunNowPro/AttachmentRestorDlg.h"
#include "VelkoRunNowPro/FolderWalk.h"
#include "VelkoRunNowPro/SelectStoreDlg.h"
#include "VelkoRunNowPro/VelkoRunNowProDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {

constexpr int kExportIcon = 140;

// Returns the id so that the constructor can call it in the base initializer: the template is
// registered before CProgressDlg receives its id. The lookup keeps a second window from
// registering it again.
int registeredTemplate() {
    RegisterRunNowResources();
    if (!findTemplate(CUpdateLinkDlg::kTemplate)) {
        DialogTemplate t;
        t.id = CUpdateLinkDlg::kTemplate;
        t.caption = QStringLiteral("Update Link");
        t.dlu = QSize(316, 234);
        t.controls = {
            {CProgressDlg::kExportId, ControlKind::PushButton, QStringLiteral("Export"), QRect(7, 7, 50, 14),
             Group},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(205, 213, 50, 14), Hidden},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(259, 213, 50, 14), 0},
        };
        registerTemplate(t);
    }
    return CUpdateLinkDlg::kTemplate;
}

}  // namespace

// Appends without clearing, so a second call with the same source would list its folders twice.
void ST_UPDATE_LINK_CONTEXT::CopyFolderEntries(const SourceFolderList& source) {
    for (ST_SELECTED_STORE_PATH_DEAILS entry : source) {
        ST_SELECTED_STORE_PATH_DEAILS copy;
        copy.SetFolderPath(entry.GetFolderPath());
        copy.SetStoreEntryID(entry.GetStoreEntryID());
        copy.SetFolderEntryID(entry.GetFolderEntryID());
        folderEntries.push_back(copy);
    }
}

int ST_UPDATE_LINK_CONTEXT::ListFolderPaths(QStringList& paths) const {
    for (const ST_SELECTED_STORE_PATH_DEAILS& entry : folderEntries) paths << entry.GetFolderPath();
    return int(folderEntries.size());
}

CUpdateLinkDlg::CUpdateLinkDlg(CSelectStoreDlg* parent)
    : CProgressDlg(registeredTemplate(), 0, parent),
      m_context(std::make_unique<ST_UPDATE_LINK_CONTEXT>()),
      m_selectStore(parent) {
    // A fixed frame: the grids keep the template's size.
    setFixedSize(dluToPixels(findTemplate(kTemplate)->dlu));
}

CUpdateLinkDlg::~CUpdateLinkDlg() = default;

bool CUpdateLinkDlg::OnInitDialog() {
    CProgressDlg::OnInitDialog();
    if (m_context) {
        if (m_selectStore) {
            m_context->SetNewPath(m_selectStore->newFolderPath());
            m_context->SetOldPath(m_selectStore->oldFolderPath());
            m_context->CopyFolderEntries(m_selectStore->chosenFolders());
        }
        m_context->notifyWindow = GetSafeHwnd();
        m_context->summaryGrid = summaryGrid();
        m_context->detailsGrid = detailsGrid();
        // The context must be complete by here, because the worker reads the paths, folders and
        // grids without a lock. It gets a bare pointer, so the window has to keep the context
        // until the worker has ended.
        ST_UPDATE_LINK_CONTEXT* context = m_context.get();
        StartWorker([context] { UpdateLinkThreadProc(context); });
    }
    if (auto* button = item<Button>(kExportId)) {
        button->SetImage(kExportIcon);
        button->SetTooltip(QStringLiteral("Save result in HTML file"));
    }
    return true;
}

// The context is made in the constructor, so a stop request needs no null test, even before the
// window has opened.
void CUpdateLinkDlg::RequestAbort() { m_context->RequestAbort(); }

bool CUpdateLinkDlg::IsAbortRequested() const { return m_context->IsAbortRequested(); }

QString CUpdateLinkDlg::EndMessage(bool aborted, int failedFolders, int folders) const {
    const QString note = ForeignAttachmentsNote(m_context->foreignAttachments.load());
    const QString message = CProgressDlg::EndMessage(aborted, failedFolders, folders);
    return note.isEmpty() ? message : message + QLatin1Char('\n') + note;
}

void CUpdateLinkDlg::ShowEndMessage(const QString& text) {
    platform::ui::MessageBox(this, text, PRODUCT_TITLE, MB_OK | MB_ICONINFORMATION);
}

std::uint32_t CUpdateLinkDlg::UpdateLinkThreadProc(ST_UPDATE_LINK_CONTEXT* context) {
    if (!context) return 1;
    ST_FOLDER_WALK walk;
    walk.summaryGrid = context->summaryGrid;
    walk.folders = &context->folderEntries;
    walk.listPosition = &context->listPosition;
    // A pointer into the context, not a copy: a stop that the window requests during the walk
    // shows up here.
    walk.abortFlag = &context->abortFlag;
    walk.notifyWindow = context->notifyWindow;
    platform::ui::CBCGPGridCtrl* details = context->detailsGrid;
    const QString oldPath = context->GetOldPath();
    const QString newPath = context->GetNewPath();
    // The grid's column state is never saved by this suite, so there is none to load.
    walk.perMessage = [context, details, oldPath, newPath](COrbanelOutlookFile& session,
                                                           const platform::com::DispatchRef& message) {
        // Counted from 0 for each message, then added to the shared total: messages with 2, 0 and
        // 1 foreign texts raise it by 3.
        int foreign = 0;
        const std::int32_t result = session.UpdateMessageLinks(message, oldPath, newPath, details, &foreign);
        context->foreignAttachments += foreign;
        return result;
    };
    RunFolderWalk(walk);
    return 1;
}

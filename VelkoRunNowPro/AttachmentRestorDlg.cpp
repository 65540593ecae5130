/*
 * Runs a restore over a list of folders in a progress window. The window copies the chosen folders
 * and its grids into a context, then starts a worker that sees nothing but that context. The
 * worker hands the folders to the shared folder walk with a callback that picks the restore by
 * kind. Both threads meet in the context: the window sets the abort request there, and the worker
 * adds up the foreign attachments that the end message reports.
 */
#include "VelkoRunNowPro/AttachmentRestorDlg.h"

#include "VelkoRunNowPro/FolderWalk.h"
#include "VelkoRunNowPro/VelkoRunNowProDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/ui/Controls.h"

using namespace platform::ui;

namespace {

constexpr int kExportIcon = 140;

// Called while the base class is being constructed, so the template is known before the base needs
// its id. The lookup keeps a second window from registering it again.
int registeredTemplate() {
    RegisterRunNowResources();
    if (!findTemplate(CAttachmentRestorDlg::kTemplate)) {
        DialogTemplate t;
        t.id = CAttachmentRestorDlg::kTemplate;
        t.caption = QStringLiteral("Attachment Restore");
        t.dlu = QSize(330, 260);
        t.controls = {
            {CProgressDlg::kExportId, ControlKind::PushButton, QStringLiteral("Export"), QRect(7, 7, 50, 14),
             Group},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(215, 239, 50, 14), Hidden},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(273, 239, 50, 14), 0},
        };
        registerTemplate(t);
    }
    return CAttachmentRestorDlg::kTemplate;
}

}  // namespace

QString ForeignAttachmentsNote(int count) {
    if (count <= 0) return {};
    return QString::number(count) +
           QStringLiteral(" attachments were left as they are: this program did not make them.");
}

// Appends to what the list already holds, so a second call would double the folders. The worker
// then walks these copies and not the caller's list. A null source adds nothing.
void ST_RESTORE_CONTEXT::CopyFolderEntries(SourceFolderList* source) {
    if (!source) return;
    for (ST_SELECTED_STORE_PATH_DEAILS& entry : *source) {
        ST_SELECTED_STORE_PATH_DEAILS copy;
        copy.SetFolderPath(entry.GetFolderPath());
        copy.SetStoreEntryID(entry.GetStoreEntryID());
        copy.SetFolderEntryID(entry.GetFolderEntryID());
        folderList.push_back(copy);
    }
}

// Appends to paths without clearing it; the result counts this context's folders, not the length
// of paths.
int ST_RESTORE_CONTEXT::ListFolderPaths(QStringList& paths) const {
    for (const ST_SELECTED_STORE_PATH_DEAILS& entry : folderList) paths << entry.GetFolderPath();
    return int(folderList.size());
}

CAttachmentRestorDlg::CAttachmentRestorDlg(SourceFolderList* folders, std::int32_t restoreKind,
                                           platform::win::HWND owner, QWidget* parent)
    : CProgressDlg(registeredTemplate(), owner, parent),
      m_context(std::make_unique<ST_RESTORE_CONTEXT>()),
      m_folders(folders),
      m_restoreKind(restoreKind) {
    // A fixed frame: the grids keep the template's size.
    setFixedSize(dluToPixels(findTemplate(kTemplate)->dlu));
}

CAttachmentRestorDlg::~CAttachmentRestorDlg() = default;

// The base goes first because the grids are taken from it. Every context field has to be set
// before StartWorker, since the worker may read them at once. The worker holds a bare pointer, so
// the context must outlive it.
bool CAttachmentRestorDlg::OnInitDialog() {
    CProgressDlg::OnInitDialog();
    m_context->summaryGrid = summaryGrid();
    m_context->detailsGrid = detailsGrid();
    m_context->restoreKind = m_restoreKind;
    m_context->notifyWindow = GetSafeHwnd();
    m_context->CopyFolderEntries(m_folders);
    ST_RESTORE_CONTEXT* context = m_context.get();
    StartWorker([context] { RestoreThreadProc(context); });
    if (auto* button = item<Button>(kExportId)) {
        button->SetImage(kExportIcon);
        button->SetTooltip(QStringLiteral("Save result in HTML file"));
    }
    return true;
}

void CAttachmentRestorDlg::RequestAbort() { m_context->RequestAbort(); }

bool CAttachmentRestorDlg::IsAbortRequested() const { return m_context->IsAbortRequested(); }

QString CAttachmentRestorDlg::EndMessage(bool aborted, int failedFolders, int folders) const {
    // With a count of 0 the note is empty and the base message stands alone; with 3 a second line
    // starting with "3 attachments" follows.
    const QString note = ForeignAttachmentsNote(m_context->foreignAttachments.load());
    const QString message = CProgressDlg::EndMessage(aborted, failedFolders, folders);
    return note.isEmpty() ? message : message + QLatin1Char('\n') + note;
}

std::uint32_t CAttachmentRestorDlg::RestoreThreadProc(ST_RESTORE_CONTEXT* context) {
    if (!context) return 1;
    ST_FOLDER_WALK walk;
    walk.summaryGrid = context->summaryGrid;
    // The walk gets pointers into the context, not copies, so an abort request made during the run
    // is seen and the list position can be read from outside. RunFolderWalk returns only when the
    // work is over, so the local walk lives long enough.
    walk.folders = &context->folderList;
    walk.listPosition = &context->listPosition;
    walk.abortFlag = &context->abortFlag;
    walk.notifyWindow = context->notifyWindow;
    platform::ui::CBCGPGridCtrl* details = context->detailsGrid;
    const std::int32_t kind = context->restoreKind;
    walk.perMessage = [context, details, kind](COrbanelOutlookFile& session,
                                               const platform::com::DispatchRef& message) -> std::int32_t {
        if (kind == RESTORE_FROM_SHORTCUTS) {
            int foreign = 0;
            const std::int32_t result = session.RestoreFromShortcuts(message, details, &foreign);
            // Added whatever the result, because a message where nothing was restored can still
            // hold foreign attachments.
            context->foreignAttachments += foreign;
            return result;
        }
        if (kind == RESTORE_DELETED_ATTACHMENTS) return session.RestoreMessage(message, details);
        return 0;  // a kind this program does not know restores nothing
    };
    RunFolderWalk(walk);
    return 1;
}

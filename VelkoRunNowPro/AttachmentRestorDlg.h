// The restore window "Attachment Restore": the saved attachments of the folders chosen in the
// main window go back into their messages on the window's worker, from the rollback records or
// from the links and description texts left in their place, one summary row per folder and a
// details row per restored message.
#pragma once

#include <cstdint>
#include <memory>

#include "VelkoRunNowPro/ProgressDlg.h"
#include "VelkoRunNowPro/RestoreContext.h"

class CAttachmentRestorDlg : public CProgressDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = 129;

    // The application's restore list (it outlives the window), the restore kind passed on as
    // the hand-over file gave it, and the owner's handle.
    CAttachmentRestorDlg(SourceFolderList* folders, std::int32_t restoreKind, platform::win::HWND owner,
                         QWidget* parent = nullptr);
    ~CAttachmentRestorDlg() override;

    ST_RESTORE_CONTEXT* context() const { return m_context.get(); }

    // The worker: one logon, every message of every folder handed to the restore its kind
    // names, WM_APP_WORK_DONE posted last. Always 1.
    static std::uint32_t RestoreThreadProc(ST_RESTORE_CONTEXT* context);

    QString EndMessage(bool aborted, int failedFolders, int folders) const override;

protected:
    bool OnInitDialog() override;
    void RequestAbort() override;
    bool IsAbortRequested() const override;

private:
    std::unique_ptr<ST_RESTORE_CONTEXT> m_context;
    SourceFolderList* m_folders;
    std::int32_t m_restoreKind;
};

// The sentence the end message of the restore and link windows adds for description texts this
// suite did not make; empty for none.
QString ForeignAttachmentsNote(int count);

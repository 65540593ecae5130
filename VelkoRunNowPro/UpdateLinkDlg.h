// The link window "Update Link": re-points, on the window's worker, the links and description
// texts in the folders chosen in the Select Store dialog from the old folder of the saved
// attachments to the new one, one summary row per folder and a details row per changed message.
#pragma once

#include <cstdint>
#include <memory>

#include "VelkoRunNowPro/ProgressDlg.h"
#include "VelkoRunNowPro/UpdateLinkContext.h"

class CSelectStoreDlg;

class CUpdateLinkDlg : public CProgressDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = 135;

    // `parent`: the Select Store dialog, from which the window takes both paths and the chosen
    // folders when it opens; it runs the window modally as its own child.
    explicit CUpdateLinkDlg(CSelectStoreDlg* parent);
    ~CUpdateLinkDlg() override;

    ST_UPDATE_LINK_CONTEXT* context() const { return m_context.get(); }

    // The worker: one logon, every message of every chosen folder re-pointed, WM_APP_WORK_DONE
    // posted last. Always 1.
    static std::uint32_t UpdateLinkThreadProc(ST_UPDATE_LINK_CONTEXT* context);

    QString EndMessage(bool aborted, int failedFolders, int folders) const override;

protected:
    bool OnInitDialog() override;
    void RequestAbort() override;
    bool IsAbortRequested() const override;
    // Its own box, owned by the window: information icon.
    void ShowEndMessage(const QString& text) override;

private:
    std::unique_ptr<ST_UPDATE_LINK_CONTEXT> m_context;
    CSelectStoreDlg* m_selectStore;
};

// The Run Now window "Attachment Processing Progress": the chosen rules run over all their
// source folders on the window's worker, which fills one summary row per folder while the
// engine adds a details row per processed message.
#pragma once

#include <QIcon>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "VelkoRunNowPro/ProgressDlg.h"
#include "common/engine/RunContext.h"

class COutlookMailProcessor;

class CVelkoRunNowProDlg : public CProgressDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = 102;
    static constexpr unsigned IDM_ABOUTBOX = 16;

    // The application's rules and run options (both outlive the window) and the owner's handle.
    CVelkoRunNowProDlg(RuleInfoList* rules, const ST_RUN_OPTIONS* options, platform::win::HWND owner,
                       QWidget* parent = nullptr);
    ~CVelkoRunNowProDlg() override;

    COutlookMailProcessor* processor() const { return m_processor.get(); }

    // The worker: fills the summary rows, waits for the zip archiver when the window started it
    // and a rule compresses,
    // works every source folder of every rule and posts WM_APP_WORK_DONE last. Always 1.
    static std::uint32_t RunThreadProc(COutlookMailProcessor* processor, bool waitForZipArchiver = false);

    // How the window starts the zip archiver when its window is missing (tests count starts).
    using ZipArchiverStarter = std::function<void()>;
    static ZipArchiverStarter setZipArchiverStarter(ZipArchiverStarter starter);

    QString EndMessage(bool aborted, int failedFolders, int folders) const override;

protected:
    bool OnInitDialog() override;
    void OnSysCommand(unsigned command) override;
    void RequestAbort() override;
    bool IsAbortRequested() const override;
    QString DetailsCellText(const platform::ui::CBCGPGridItem* item) const override;

private:
    QIcon m_hIcon;
    std::unique_ptr<COutlookMailProcessor> m_processor;
    RuleInfoList* m_rules;
    const ST_RUN_OPTIONS* m_options;
};

// Appends the path of every source folder of every rule of the run, rules and folders in list
// order; how many were appended (0 without a rule list).
int ListSourceFolderPaths(const ST_RUN_CONTEXT* context, QStringList& paths);

// The run-now program's own resources: its main icon 128, the Export icon 140, the Select Store
// button faces 136 to 139 and the About entry's text 101. Registered once.
void RegisterRunNowResources();

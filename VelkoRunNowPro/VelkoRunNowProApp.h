// The run-now program's application object: one job per start, chosen by the mode word of
// the command line. "Run Now" reads the run hand-over file, loads the chosen rules and shows
// the Run Now window; "Restore_Attachment" reads the restore hand-over file; "Update Link" takes
// its owner window from the command line. The program ends when the mode returns.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "common/control/HandOverFile.h"
#include "common/engine/RunContext.h"
#include "common/rules/RuleRecord.h"

class CRuleDatabase;

class CVelkoRunNowProApp {
public:
    // `programFolder`: where the rule database lies; empty for the running program's folder.
    // The program start has kept a second instance out and set the title and look already.
    explicit CVelkoRunNowProApp(const QString& programFolder = {});
    virtual ~CVelkoRunNowProApp();
    CVelkoRunNowProApp(const CVelkoRunNowProApp&) = delete;
    CVelkoRunNowProApp& operator=(const CVelkoRunNowProApp&) = delete;

    // The start-up on the system's command line; false always, which ends the program.
    bool InitInstance();
    // The start-up on the given command line.
    bool InitInstance(const QString& commandLine);

    virtual void RunNow();
    virtual void RestoreAttachments();
    virtual void UpdateLinks(platform::win::HWND owner);

    // Loads the rule with that id into a new record appended to the rule list; the record is
    // kept whenever the database could be read (an id that names no rule gives the defaults,
    // without source folders). 1 when kept, else 0.
    int LoadRuleById(std::int32_t ruleId);
    int LoadRule(const QString& ruleId);

    RuleInfoList& ruleList() { return m_ruleList; }
    const ST_RUN_OPTIONS& runOptions() const { return m_runOptions; }
    const ST_RESTORE_HANDOVER_HEADER& restoreHeader() const { return m_restoreHeader; }
    const SourceFolderList& restoreList() const { return m_restoreList; }
    bool ruleStoreOpen() const { return m_ruleStore != nullptr; }

protected:
    // Show the mode's window modally as the program's main window.
    virtual void ShowRunNowWindow(platform::win::HWND owner);
    virtual void ShowRestoreWindow(platform::win::HWND owner);

private:
    RuleInfoList m_ruleList;
    std::unique_ptr<CRuleDatabase> m_ruleStore;
    ST_RUN_OPTIONS m_runOptions;
    ST_RESTORE_HANDOVER_HEADER m_restoreHeader;
    SourceFolderList m_restoreList;
};

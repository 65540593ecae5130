// The main window of the suite: a sheet with the Rules, Tools and About pages that keeps the
// scheduler running while it is open and will not close while a program started from the Tools
// page runs.
#pragma once

#include <memory>

#include "platform/ui/PropertySheet.h"

class CVelkoMainRulePage;
class CVelkoMainAboutPage;
class CVelkoMainToolPage;

// The scheduler watch: on every timer tick the scheduler is started when its window is missing.
constexpr unsigned IDT_SCHEDULER_WATCH = 0xE12C;
constexpr unsigned SCHEDULER_WATCH_PERIOD_MS = 3000;

class CVelkoMainSheet : public platform::ui::PropertySheet {
    Q_OBJECT
public:
    CVelkoMainSheet();
    ~CVelkoMainSheet() override;

    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void HtmlHelp(quintptr data, unsigned command) override;

    // No program started from the Tools page runs.
    bool IsToolPageIdle() const;

    // The help topic of a help context: 2003 for the main pages, 2000 for the rule wizard's, 0 for
    // none.
    static unsigned HelpTopic(unsigned helpContext);

    CVelkoMainRulePage* GetRulePage() const { return m_pRulePage.get(); }
    CVelkoMainToolPage* GetToolPage() const { return m_pToolPage.get(); }
    CVelkoMainAboutPage* GetAboutPage() const { return m_pAboutPage.get(); }
    const QString& programFolder() const { return m_strProgramFolder; }

protected:
    void OnSysCommand(unsigned command) override;

private:
    void OnOkButton();
    void OnCancelButton();
    bool AskToClose(const QString& question);

    std::unique_ptr<CVelkoMainRulePage> m_pRulePage;
    std::unique_ptr<CVelkoMainToolPage> m_pToolPage;
    std::unique_ptr<CVelkoMainAboutPage> m_pAboutPage;
    QString m_strProgramFolder;
};

// The rule editing windows: the tabbed sheet of attachment filters on the wizard's Filter page.
#pragma once

#include <memory>

#include "common/rules/RuleRecord.h"
#include "platform/ui/PropertySheet.h"

class CVelkoFilterBlockPage;
class CVelkoFilterGeneralPage;
class CVelkoFilterRecipientPage;
class CVelkoFilterSenderPage;

// The filter tabs, shown as a child of the Filter page. Load and save reach only the tabs the
// user has shown: a tab never shown leaves its part of the rule as it was.
class CVelkoFilterSheet : public platform::ui::PropertySheet {
    Q_OBJECT
public:
    CVelkoFilterSheet();
    ~CVelkoFilterSheet() override;

    void Load();
    void Save();

    CVelkoFilterGeneralPage* GetGeneralPage() const { return m_pGeneralPage.get(); }
    CVelkoFilterSenderPage* GetSenderPage() const { return m_pSenderPage.get(); }
    CVelkoFilterRecipientPage* GetRecipientPage() const { return m_pRecipientPage.get(); }
    CVelkoFilterBlockPage* GetBlockPage() const { return m_pBlockPage.get(); }

private:
    std::unique_ptr<CVelkoFilterGeneralPage> m_pGeneralPage;
    std::unique_ptr<CVelkoFilterSenderPage> m_pSenderPage;
    std::unique_ptr<CVelkoFilterRecipientPage> m_pRecipientPage;
    std::unique_ptr<CVelkoFilterBlockPage> m_pBlockPage;
};

// The rule a filter tab edits, through its filter sheet, the Filter page and the wizard; null
// when that chain is broken.
ST_RULE_INFO* RuleOfFilterTab(const platform::ui::PropertyPage* tab);

// The rule editing windows: the nine-step rule wizard sheet.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/rules/RuleRecord.h"
#include "platform/ui/PropertySheet.h"

class CVelkoRuleGeneralPage;
class CVelkoRuleSourcePage;
class CVelkoRuleTargetPage;
class CVelkoRuleArchivePage;
class CVelkoRuleFileRenamingPage;
class CVelkoRuleFilterPage;
class CVelkoRuleActionOnMessagePage;
class CVelkoRuleSchedulingPage;
class CVelkoRuleOtherPage;

// The wizard in which a rule is made or edited. It owns the edited rule and its nine pages; each
// page loads its part of the rule when first shown (and again while its reload flag is set) and
// writes it back on Next. The caller loads the rule, runs the sheet and, when it returns
// ID_WIZFINISH, stores the edited rule; Cancel, Esc and the close box reset only the active
// page's part first.
class CVelkoRuleSheet : public platform::ui::PropertySheet {
    Q_OBJECT
public:
    CVelkoRuleSheet(int watermarkBitmap, int headerBitmap);
    ~CVelkoRuleSheet() override;

    // Resets the edited rule, then loads the stored rule of that id, or for 0 gives the defaults
    // a name no stored rule has; the edited rule id and priority follow. Nonzero when loaded;
    // 0 when the rule database could not be opened or has no such rule.
    int LoadRule(int ruleId);
    // Replaces the edited rule with the stored rule of that decimal id (not a nonzero number:
    // the defaults with a unique name), keeping the edited rule's own id and priority. The
    // replacement is loaded aside: on 0 (the database could not be opened or has no such rule)
    // the edited rule is left as it was.
    int CopyRule(const QString& ruleIdText);
    // Puts the active page's part of the edited rule back to its defaults.
    void ResetActivePart();

    // The reload flag of a page of this sheet (1 for a page not in it).
    std::uint8_t GetPageReload(const platform::ui::PropertyPage* page) const;
    void SetPageReload(std::uint8_t value, const platform::ui::PropertyPage* page);
    void SetAllPagesReload(std::uint8_t value);

    CVelkoRuleGeneralPage* GetGeneralPage() const { return m_pGeneralPage.get(); }
    CVelkoRuleSourcePage* GetSourcePage() const { return m_pSourcePage.get(); }
    CVelkoRuleTargetPage* GetTargetPage() const { return m_pTargetPage.get(); }
    CVelkoRuleArchivePage* GetArchivePage() const { return m_pArchivePage.get(); }

    bool OnInitDialog() override;

    std::int32_t m_nRuleId = 0;
    std::int32_t m_nPriority = 0;
    std::array<std::uint8_t, 9> m_bReload{1, 1, 1, 1, 1, 1, 1, 1, 1};
    ST_RULE_INFO m_ruleInfo;

private:
    std::unique_ptr<CVelkoRuleGeneralPage> m_pGeneralPage;
    std::unique_ptr<CVelkoRuleSourcePage> m_pSourcePage;
    std::unique_ptr<CVelkoRuleTargetPage> m_pTargetPage;
    std::unique_ptr<CVelkoRuleArchivePage> m_pArchivePage;
    std::unique_ptr<CVelkoRuleFileRenamingPage> m_pFileRenamingPage;
    std::unique_ptr<CVelkoRuleFilterPage> m_pFilterPage;
    std::unique_ptr<CVelkoRuleActionOnMessagePage> m_pActionOnMessagePage;
    std::unique_ptr<CVelkoRuleSchedulingPage> m_pSchedulingPage;
    std::unique_ptr<CVelkoRuleOtherPage> m_pOtherPage;
};

// The sheet a page belongs to; null before it was added to one.
CVelkoRuleSheet* RuleSheetOf(const platform::ui::PropertyPage* page);

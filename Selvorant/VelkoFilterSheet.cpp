/*
 * Builds the four-tab filter sheet and moves data between its tabs and the rule being edited. Load
 * and Save let each tab copy its own part, and RuleOfFilterTab finds the record for a tab by
 * climbing from it to the wizard.
 */
#include "Selvorant/VelkoFilterSheet.h"

#include "Selvorant/VelkoFilterBlockPage.h"
#include "Selvorant/VelkoFilterGeneralPage.h"
#include "Selvorant/VelkoFilterRecipientPage.h"
#include "Selvorant/VelkoFilterSenderPage.h"
#include "Selvorant/VelkoRuleFilterPage.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoFilterSheet::CVelkoFilterSheet()
    : m_pGeneralPage(std::make_unique<CVelkoFilterGeneralPage>()),
      m_pSenderPage(std::make_unique<CVelkoFilterSenderPage>()),
      m_pRecipientPage(std::make_unique<CVelkoFilterRecipientPage>()),
      m_pBlockPage(std::make_unique<CVelkoFilterBlockPage>()) {
    AddPage(m_pGeneralPage.get());
    AddPage(m_pSenderPage.get());
    AddPage(m_pRecipientPage.get());
    AddPage(m_pBlockPage.get());
}

// Defined here, where the page classes are complete: the header only declares them, and unique_ptr
// needs the full types to delete them.
CVelkoFilterSheet::~CVelkoFilterSheet() = default;

void CVelkoFilterSheet::Load() {
    if (hasWindow(GetPageIndex(m_pGeneralPage.get()))) m_pGeneralPage->LoadFromRule();
    if (hasWindow(GetPageIndex(m_pSenderPage.get()))) m_pSenderPage->LoadFromRule();
    if (hasWindow(GetPageIndex(m_pRecipientPage.get()))) m_pRecipientPage->LoadFromRule();
    if (hasWindow(GetPageIndex(m_pBlockPage.get()))) m_pBlockPage->LoadFromRule();
}

void CVelkoFilterSheet::Save() {
    if (hasWindow(GetPageIndex(m_pGeneralPage.get()))) m_pGeneralPage->SaveToRule();
    if (hasWindow(GetPageIndex(m_pSenderPage.get()))) m_pSenderPage->SaveToRule();
    if (hasWindow(GetPageIndex(m_pRecipientPage.get()))) m_pRecipientPage->SaveToRule();
    if (hasWindow(GetPageIndex(m_pBlockPage.get()))) m_pBlockPage->SaveToRule();
}

// Each step tests the one before, so a null tab or a sheet with another kind of parent gives null.
// The result points into the wizard's own record and must not be used once the wizard is gone.
ST_RULE_INFO* RuleOfFilterTab(const PropertyPage* tab) {
    PropertySheet* filterSheet = tab ? tab->GetParentSheet() : nullptr;
    auto* page = filterSheet ? qobject_cast<CVelkoRuleFilterPage*>(filterSheet->parentWidget()) : nullptr;
    CVelkoRuleSheet* wizard = page ? RuleSheetOf(page) : nullptr;
    return wizard ? &wizard->m_ruleInfo : nullptr;
}

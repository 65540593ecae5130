/*
 * Holds the rule being edited and the nine wizard pages that edit it, and moves whole rules
 * between the rule database and that record. The pages reach the record through RuleSheetOf and
 * use the reload flags kept here to decide whether to read their part again. A page's position in
 * the sheet ties things together: it picks the reload flag and the part of the rule that a cancel
 * resets. LoadRule should run before CopyRule, which reuses the id and priority that LoadRule
 * noted.
 */
#include "Selvorant/VelkoRuleSheet.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleActionOnMessagePage.h"
#include "Selvorant/VelkoRuleArchivePage.h"
#include "Selvorant/VelkoRuleFileRenamingPage.h"
#include "Selvorant/VelkoRuleFilterPage.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleOtherPage.h"
#include "Selvorant/VelkoRuleSchedulingPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "Selvorant/VelkoRuleTargetPage.h"
#include "common/rules/RuleDatabase.h"

using namespace platform::ui;

// Also null when the page's parent is some other kind of sheet, since qobject_cast checks the
// type.
CVelkoRuleSheet* RuleSheetOf(const PropertyPage* page) {
    return page ? qobject_cast<CVelkoRuleSheet*>(page->GetParentSheet()) : nullptr;
}

CVelkoRuleSheet::CVelkoRuleSheet(int watermarkBitmap, int headerBitmap) : PropertySheet(QString()) {
    RegisterRuleWindowTemplates();
    m_psh.dwFlags |= PSH_WATERMARK | PSH_HEADER | PSH_WIZARD97;
    m_psh.watermarkBitmap = watermarkBitmap;
    m_psh.headerBitmap = headerBitmap;
    m_pGeneralPage = std::make_unique<CVelkoRuleGeneralPage>();
    m_pSourcePage = std::make_unique<CVelkoRuleSourcePage>();
    m_pTargetPage = std::make_unique<CVelkoRuleTargetPage>();
    m_pArchivePage = std::make_unique<CVelkoRuleArchivePage>();
    m_pFileRenamingPage = std::make_unique<CVelkoRuleFileRenamingPage>();
    m_pFilterPage = std::make_unique<CVelkoRuleFilterPage>();
    m_pActionOnMessagePage = std::make_unique<CVelkoRuleActionOnMessagePage>();
    m_pSchedulingPage = std::make_unique<CVelkoRuleSchedulingPage>();
    m_pOtherPage = std::make_unique<CVelkoRuleOtherPage>();
    // The order of these calls fixes the page indexes 0 to 8. ResetActivePart and m_bReload depend
    // on it, and the step numbers the pages show are index plus one, so a page cannot be moved or
    // inserted here alone.
    AddPage(m_pGeneralPage.get());
    AddPage(m_pSourcePage.get());
    AddPage(m_pTargetPage.get());
    AddPage(m_pArchivePage.get());
    AddPage(m_pFileRenamingPage.get());
    AddPage(m_pFilterPage.get());
    AddPage(m_pActionOnMessagePage.get());
    AddPage(m_pSchedulingPage.get());
    AddPage(m_pOtherPage.get());
    // The reset comes first, while the sheet still has an active page to ask for.
    onClicked(IDCANCEL, [this] {
        ResetActivePart();
        pressCancel();
    });
}

// Defined here, where the page classes are complete, because unique_ptr cannot delete a type that
// is only forward declared.
CVelkoRuleSheet::~CVelkoRuleSheet() = default;

int CVelkoRuleSheet::LoadRule(int ruleId) {
    m_ruleInfo.Reset();
    CRuleDatabase database;
    const int result =
        ruleId != 0 ? database.LoadRuleById(ruleId, m_ruleInfo) : database.MakeUniqueRuleName(m_ruleInfo);
    database.Close();
    // Id and priority are read back from the record rather than from the argument, so a new rule
    // gets the record's own values. This also happens when loading failed.
    m_nRuleId = m_ruleInfo.generalPage.ruleId;
    m_nPriority = m_ruleInfo.generalPage.priority;
    return result;
}

int CVelkoRuleSheet::CopyRule(const QString& ruleIdText) {
    // The edited rule reset, as the copy starts from: the schedule's date-times stay.
    ST_RULE_INFO copy = m_ruleInfo;
    copy.Reset();
    std::int32_t id = 0;
    CRuleDatabase database;
    // The parsed id only decides between loading and defaults; the database call gets the text
    // itself. With rule 12 being edited, "5" brings in the contents of rule 5 but the result is
    // still rule 12.
    const int result = CRuleDatabase::ParseDecimalId(ruleIdText, id) && id != 0
                           ? database.LoadRule(ruleIdText, copy)
                           : database.MakeUniqueRuleName(copy);
    database.Close();
    if (!result) return 0;
    copy.generalPage.ruleId = m_nRuleId;
    copy.generalPage.priority = m_nPriority;
    // Reached only after a successful load. The reload flags are not touched, so pages already
    // shown keep their old values until the flags are set to 1 separately.
    m_ruleInfo = std::move(copy);
    return result;
}

// The case numbers are page positions in the order of the AddPage calls. An index outside 0 to 8
// changes nothing.
void CVelkoRuleSheet::ResetActivePart() {
    ST_RULE_INFO& rule = m_ruleInfo;
    switch (GetActiveIndex()) {
        case 0:
            rule.generalPage.Reset();
            break;
        case 1:
            rule.ReleaseSourceFolders();
            break;
        case 2:
            rule.targetPage.Reset();
            break;
        case 3:
            rule.archivePage.Reset();
            break;
        case 4:
            rule.fileRenamingPage.Reset();
            break;
        case 5: {
            // The filter's reset leaves the sender and recipient lists alone.
            const QString senders = rule.filterPage.senders;
            const QString recipients = rule.filterPage.recipients;
            rule.filterPage.Reset();
            rule.filterPage.senders = senders;
            rule.filterPage.recipients = recipients;
            break;
        }
        case 6:
            rule.actionPage.Reset();
            break;
        case 7:
            rule.schedulingPage.Reset();
            break;
        case 8:
            rule.otherPage.Reset();
            break;
        default:
            break;
    }
}

std::uint8_t CVelkoRuleSheet::GetPageReload(const PropertyPage* page) const {
    const int index = GetPageIndex(page);
    return index >= 0 && index < int(m_bReload.size()) ? m_bReload[index] : 1;
}

// A flag of 1 asks the page to read the rule again at its next activation, 0 says it has done so.
// A page that is not in the sheet is ignored.
void CVelkoRuleSheet::SetPageReload(std::uint8_t value, const PropertyPage* page) {
    const int index = GetPageIndex(page);
    if (index >= 0 && index < int(m_bReload.size())) m_bReload[index] = value;
}

void CVelkoRuleSheet::SetAllPagesReload(std::uint8_t value) { m_bReload.fill(value); }

bool CVelkoRuleSheet::OnInitDialog() {
    PropertySheet::OnInitDialog();
    // Done after the base call so that the button already exists and has its place.
    if (QWidget* cancel = GetDlgItem(IDCANCEL)) cancel->move(cancel->x() + 11, cancel->y());
    return true;
}

// The rule editing windows: what the Sender and Recipient tabs of the filter sheet share.
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

#include "common/rules/RuleRecord.h"
#include "common/windows/GenericListCtrl.h"
#include "platform/ui/PropertySheet.h"

// One address list of the rule's filters and its bit of the flag word: the list shows one row
// per address, filled from the mail session's address book; the check box sets or clears the
// bit alone.
class CVelkoFilterAddressPage : public platform::ui::PropertyPage {
    Q_OBJECT
public:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    void LoadFromRule();
    void SaveToRule();

    // The items of a list text: each "<orb>" ends one; empty items are kept.
    static QStringList SplitItems(const QString& text);

    CGenericListCtrl m_listAddresses;
    std::int32_t m_bListFlag = 0;

protected:
    struct Layout {
        int templateId;
        const char* caption;
        int flagId;
        std::vector<int> addIds;  // the buttons that add rows; the first adds from the address book
        int removeId;
        std::int32_t bit;
        QString ST_FILTER_PAGE::*list;
        const char* column;
        const char* addTip;
        const char* removeTip;
    };
    explicit CVelkoFilterAddressPage(Layout layout);
    ~CVelkoFilterAddressPage() override;

    // Appends each non-empty text that no row holds exactly (letter case counts), in order.
    void AppendAddresses(const QStringList& texts);
    // After an add: the remove button follows the rows, and a list without a mark marks row 0.
    void AfterAdding();

private:
    void Enabling();
    void AddFromAddressBook();
    void Remove();
    void Mark(int row);

    Layout m_layout;
};

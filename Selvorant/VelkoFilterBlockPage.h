// The rule editing windows: the Include/Exclude file types tab of the filter sheet.
#pragma once

#include <QStringList>
#include <cstdint>

#include "common/windows/GenericListCtrl.h"
#include "platform/ui/PropertySheet.h"

// The rule's file-type categories, one row each (name, types joined with ","), and the one
// include or exclude choice that holds for all of them.
class CVelkoFilterBlockPage : public platform::ui::PropertyPage {
    Q_OBJECT
public:
    CVelkoFilterBlockPage();
    ~CVelkoFilterBlockPage() override;

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    void LoadFromRule();
    void SaveToRule();

    // The types of a row's type text, split at ",", nothing trimmed; a "," at the very start
    // ends the split, the rest becoming the last type.
    static QStringList SplitFileTypes(const QString& text);

    CGenericListCtrl m_listCategories;
    std::int32_t m_nExclude = 0;

private:
    void ButtonRule();
    // Selects and marks the row.
    void MarkRow(int row);
    void AddCategory();
    void EditCategory();
    void RemoveCategory();
};

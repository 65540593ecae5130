// The rule editing windows: the General tab of the filter sheet.
#pragma once

#include <QStringList>
#include <cstdint>

#include "common/windows/GenericListCtrl.h"
#include "platform/ui/PropertySheet.h"

namespace platform::ui {
class Button;
}

// The master switch of the general filters, the subject and name-part lists, the embedded and
// secured switches and the attachment size ranges; writes the low six bits of the flag word.
class CVelkoFilterGeneralPage : public platform::ui::PropertyPage {
    Q_OBJECT
public:
    CVelkoFilterGeneralPage();
    ~CVelkoFilterGeneralPage() override;

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    void LoadFromRule();
    void SaveToRule();

    // The items of a list text: trailing blanks cut, split at "<orb>"; a separator at the very
    // start ends the split, the rest becoming one item.
    static QStringList SplitItems(const QString& text);

    QStringList m_lstSubjects;
    QStringList m_lstNameParts;
    QString m_strSubjects;
    QString m_strNameParts;
    std::int32_t m_bEmbedded = 0;
    std::int32_t m_bSubjects = 0;
    std::int32_t m_bNameParts = 0;
    std::int32_t m_bSecured = 0;
    CGenericListCtrl m_listSizes;
    std::int32_t m_bSizes = 0;
    std::int32_t m_bOptions = 0;

private:
    void OptionsEnabling();
    void RangeButtons();
    void ListButtonCaptions();
    // The list dialog in its subject (1) or file-name (0) mode over one of the two lists.
    void EditItems(int mode, QStringList& items, QString& text);
    void AddRange();
    void EditRange();
    void RemoveRange();
    // Whether a row other than `except` holds exactly these texts.
    bool HasRange(const QString& minimum, const QString& maximum, int except) const;
};

// The rule editing windows: the list editor of a filter's whole subjects or file-name parts.
#pragma once

#include <QStringList>

#include "common/windows/GenericListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

// Adds after the marked row, edits and removes the marked row; no two rows are equal with the
// letters A to Z folded. OK returns the rows top to bottom.
class CVelkoAddProcessContaint : public platform::ui::Dialog {
    Q_OBJECT
public:
    enum Mode { FileNameParts = 0, Subjects = 1 };

    explicit CVelkoAddProcessContaint(int mode, QWidget* parent = nullptr);
    ~CVelkoAddProcessContaint() override;

    void SetItems(const QStringList& items) { m_lstItems = items; }
    void GetItems(QStringList& items) const { items << m_lstItems; }
    QString GetJoinedItems() const { return m_lstItems.join(QLatin1Char(',')); }

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    platform::ui::Button* m_btnAdd = nullptr;
    platform::ui::Button* m_btnEdit = nullptr;
    platform::ui::Button* m_btnRemove = nullptr;
    int m_nMode;
    QStringList m_lstItems;
    CGenericListCtrl m_listCtrl;

private:
    struct Wording;
    const Wording& wording() const;
    void ApplyButtonRule();
    // True when no row but `skip` equals the text with A to Z folded; each equal row is told.
    bool IsUnique(const QString& text, int skip);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnOkClicked();
};

// The suite's shared windows and controls: a grid cell that holds a small integer code and shows
// the text of that code, edited in place with a drop-down of the same texts.
#pragma once

#include <QStringList>

#include "platform/ui/Grid.h"

// The cell's value is a 32-bit integer code, the index into its texts. Its options are always
// "0" and "1"; it can be edited unless its value is a Yes/No.
class CIconListItem : public platform::ui::CBCGPGridItem {
public:
    explicit CIconListItem(const platform::com::Variant& value, const QStringList* texts = nullptr);
    ~CIconListItem() override;

    const QStringList& texts() const { return m_lstTexts; }
    // The value read as a decimal integer; -1 when it holds no number.
    int Code() const;
    // What the cell draws: the text at its code, empty for a code past the texts, a negative
    // code or a cell without texts.
    QString DisplayText() const;

    void OnDrawValue(QPainter& painter, const QRect& rect, const QPalette& palette) const override;
    // A CIconCombo on the cell's texts.
    QWidget* CreateInPlaceEditor(QWidget* parent) const override;
    // The combo wrote the chosen code at each selection change; nothing is left to take over.
    void OnEndEdit(QWidget* editor) override;

private:
    QStringList m_lstTexts;
};

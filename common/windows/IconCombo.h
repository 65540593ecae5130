// The suite's shared windows and controls: the in-place drop-down of an icon grid cell.
#pragma once

#include "platform/ui/Controls.h"

class CIconListItem;

// Lists the cell's options and draws each by its index as the cell's text for it; choosing an
// entry stores its index in the cell as a 32-bit integer and redraws the cell. Made only by the
// cell, for as long as the cell is edited.
class CIconCombo : public platform::ui::ComboBox {
    Q_OBJECT
public:
    CIconCombo(CIconListItem& item, QWidget* parent);
    ~CIconCombo() override;

    // The text drawn for an entry: empty for a negative index or one past the texts.
    QString EntryText(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QStringList& m_texts;
    CIconListItem& m_item;
};

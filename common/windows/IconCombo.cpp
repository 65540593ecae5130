/*
 * Paints the drop-down's entries and its closed box from the cell's own texts, looked up by row,
 * instead of the strings the combo was filled with. The list delegate and paintEvent both go
 * through EntryText, so the open list and the closed box agree. A choice by the user is written
 * straight into the cell, which is then redrawn.
 */
#include "common/windows/IconCombo.h"

#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "common/windows/IconListItem.h"
#include "platform/ui/VisualManager.h"

using platform::ui::globalData;

namespace {

// Draws each entry of the list by its index in the kit's highlight or window colours.
class IconEntryDelegate : public QStyledItemDelegate {
public:
    explicit IconEntryDelegate(CIconCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.row() < 0) return;
        const auto kit = globalData();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? kit.clrHilite : kit.clrWindow);
        const QString text = m_combo->EntryText(index.row());
        if (text.isEmpty()) return;
        painter->save();
        painter->setFont(kit.fontRegular);
        painter->setPen(selected ? kit.clrTextHilite : kit.clrWindowText);
        painter->drawText(option.rect.adjusted(3, 0, -3, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

private:
    CIconCombo* m_combo;
};

}  // namespace

// Keeps references to the cell and its text list, not copies, so the cell must outlive the combo.
CIconCombo::CIconCombo(CIconListItem& item, QWidget* parent)
    : ComboBox(parent), m_texts(item.texts()), m_item(item) {
    setItemDelegate(new IconEntryDelegate(this));
    SetDroppedHeight(400);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so preselecting the
    // current code does not write to the cell.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_item.SetValue(platform::com::Variant::fromI4(index));
        m_item.Redraw();
    });
}

CIconCombo::~CIconCombo() = default;

QString CIconCombo::EntryText(int index) const { return index < 0 ? QString() : m_texts.value(index); }

void CIconCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The combo's own item strings are the option codes such as "0"; the cell's text replaces them
    // before the label is drawn.
    option.currentText = EntryText(currentIndex());
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

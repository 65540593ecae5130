/*
 * Turns the cell's value into a text by parsing its formatted form as a decimal number and using
 * that as an index. Drawing and the editor's first selection both start from Code, so a value that
 * is no number draws nothing and opens the drop-down with no entry selected.
 */
#include "common/windows/IconListItem.h"

#include <QPainter>

#include "common/windows/IconCombo.h"

using platform::com::Variant;
using platform::com::VarType;

CIconListItem::CIconListItem(const Variant& value, const QStringList* texts) : CBCGPGridItem(value) {
    if (texts) m_lstTexts = *texts;
    AddOption(QStringLiteral("0"));
    AddOption(QStringLiteral("1"));
    AllowEdit(value.type() != VarType::Bool);
}

CIconListItem::~CIconListItem() = default;

int CIconListItem::Code() const {
    bool ok = false;
    const int code = FormatItem().trimmed().toInt(&ok, 10);
    return ok ? code : -1;
}

QString CIconListItem::DisplayText() const {
    const int code = Code();
    if (code < 0 || m_lstTexts.isEmpty()) return {};
    return m_lstTexts.value(code);
}

void CIconListItem::OnDrawValue(QPainter& painter, const QRect& rect, const QPalette&) const {
    const QString text = DisplayText();
    if (text.isEmpty()) return;
    QRect inner = rect.adjusted(3, 0, -3, 0);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

QWidget* CIconListItem::CreateInPlaceEditor(QWidget* parent) const {
    if (!IsAllowEdit() || !IsEnabled()) return nullptr;
    // The const is cast away because the combo writes the chosen code back into this cell.
    auto* combo = new CIconCombo(const_cast<CIconListItem&>(*this), parent);
    combo->addItems(options());
    const int code = Code();
    // Code 5 with two options gives -1, no selection.
    combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
    return combo;
}

void CIconListItem::OnEndEdit(QWidget*) {}

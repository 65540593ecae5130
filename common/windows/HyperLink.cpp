/*
 * Draws a label as a link and acts on clicks. The mouse handlers keep the hovering and pressed
 * flags, from which painting chooses the colours. A new caption only marks a resize, which the
 * next paint carries out once it has measured the text. A release of the left button opens the
 * target and notifies the parent.
 */
#include "common/windows/HyperLink.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/Dialog.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;

CHyperLink::CHyperLink(QWidget* parent)
    : StaticText(parent), m_background(toColorRef(globalData().clrBtnFace)) {
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setPixelSize(12);  // a 14-pixel character cell
    m_font.setWeight(QFont::Normal);
    m_font.setStyleStrategy(QFont::PreferAntialias);
    setMouseTracking(true);
}

CHyperLink::~CHyperLink() = default;

void CHyperLink::SetLinkText(const std::optional<QString>& text) {
    m_caption = text;
    m_bResizePending = 1;
    update();
}

void CHyperLink::SetLinkUrl(const std::optional<QString>& text) { m_target = text; }

bool CHyperLink::SubclassDlgItem(int id, Dialog* parent) {
    if (!parent || !parent->SubclassDlgItem(id, this)) return false;
    PreSubclassWindow();
    return true;
}

// Qt sends no mouse events to a disabled widget, so the control is enabled again and m_bDisabled
// carries the state on for colours and clicks.
void CHyperLink::PreSubclassWindow() {
    if (!ownEnabled(this)) {
        m_bDisabled = 1;
        setEnabled(true);
    }
}

// A text of 50 by 14 gives 71 by 18, the minimum height; one of 50 by 20 gives 71 by 22.
QSize CHyperLink::FitSize(const QSize& extent) {
    return {extent.width() + 21, qMax(extent.height() + 2, 18)};
}

QColor CHyperLink::captionColour() const {
    if (m_bDisabled) return palette().color(QPalette::Disabled, QPalette::WindowText);
    // Pressed counts only together with hovering and must be tested before hovering alone.
    if (m_bHovering && m_bPressed) return toQColor(m_pressedColour);
    if (m_bHovering) return toQColor(m_hoverColour);
    return toQColor(m_linkColour);
}

QColor CHyperLink::underlineColour() const {
    // Disabled, the underline takes the painter's own pen: the window's text colour.
    if (m_bDisabled) return palette().color(QPalette::WindowText);
    if (m_bHovering && m_bPressed) return toQColor(m_pressedColour);
    if (m_bHovering) return toQColor(m_hoverColour);
    // In the background's colour the underline is invisible until the mouse is over the link.
    return toQColor(m_background);
}

void CHyperLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(m_font);
    // Kept equal to the white fill below, or the resting underline would show.
    m_background = 0xFFFFFF;
    painter.fillRect(rect(), Qt::white);
    const QString caption = m_caption ? *m_caption : text();
    const QFontMetrics metrics(m_font);
    const int cx = metrics.horizontalAdvance(caption);
    const int cy = metrics.height();
    if (m_bResizePending) {
        // Cleared before the resize, so the repaint it causes does not resize again.
        m_bResizePending = 0;
        resize(FitSize({cx, cy}));
    }
    const int y = (height() - cy) / 2 + 1;
    painter.setPen(captionColour());
    painter.drawText(QRect(1, y, cx + 1, cy), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    painter.setPen(underlineColour());
    painter.drawLine(1, y + cy, 1 + cx, y + cy);
}

void CHyperLink::setHandCursor() {
    if (!m_bDisabled) setCursor(Qt::PointingHandCursor);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    setHandCursor();
    if (!m_bHovering) {
        m_bHovering = 1;
        // Entering with the left button already held shows the link as pressed.
        if (event->buttons() & Qt::LeftButton) m_bPressed = 1;
        update();
    }
}

void CHyperLink::leaveEvent(QEvent*) {
    if (!m_bDisabled) unsetCursor();
    m_bHovering = 0;
    m_bPressed = 0;
    update();
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setHandCursor();
    m_bPressed = 1;
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setHandCursor();
    m_bPressed = 0;
    update();
    // A disabled link stops here, after its pressed state is cleared, and neither opens nor
    // notifies.
    if (m_bDisabled) return;
    if (m_target && m_bOpenOnClick) Shell::open(*m_target);
    // The link always notifies, as a static with SS_NOTIFY does; a control without an id cannot.
    if (controlId(this) != 0) notifyParent(this, BN_CLICKED);
}

void CHyperLink::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_bDisabled) {
        StaticText::mouseDoubleClickEvent(event);
        setHandCursor();
    }
    // Qt delivers a double click in place of the second press, so the pressed state is set here
    // too.
    m_bPressed = 1;
    update();
}

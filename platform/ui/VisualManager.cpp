/*
 * Gives the whole application one light blue look and hands its colours and font back to code that
 * paints by itself. The look is set in the order style, palette, style sheet, and the getter reads
 * the application's palette and font at the moment of the call, so it returns these colours only
 * once the look has been applied.
 */
#include "platform/ui/VisualManager.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace platform::ui {

void applyVisualManagerLook() {
    // create() returns null for a style Qt does not have; the current style then stays. setStyle()
    // takes ownership of the object.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    // Read after the style is set, so that roles not named below get values that fit it.
    QPalette p = QApplication::style()->standardPalette();
    p.setColor(QPalette::Window, QColor(0xE3, 0xEF, 0xFF));
    p.setColor(QPalette::Button, QColor(0xDD, 0xEA, 0xFB));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF8, 0xFF));
    p.setColor(QPalette::Highlight, QColor(0x31, 0x6A, 0xC5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::WindowText, QColor(0x15, 0x42, 0x8B));
    p.setColor(QPalette::ButtonText, Qt::black);
    // The calls above name no colour group and so write the Disabled group too; these four must
    // follow them.
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(p);
    // Group frames in the look's blue line; Fusion's own is too faint on the light faces.
    qApp->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #8DB2E3; border-radius: 3px; margin-top: 7px; padding-top: 4px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px; color: #15428B; }"));
}

KitGlobals globalData() {
    const QPalette p = QApplication::palette();
    return {
        p.color(QPalette::Active, QPalette::Highlight), p.color(QPalette::Active, QPalette::HighlightedText),
        p.color(QPalette::Active, QPalette::Base),      p.color(QPalette::Active, QPalette::Text),
        p.color(QPalette::Active, QPalette::Button),    QApplication::font()};
}

}  // namespace platform::ui

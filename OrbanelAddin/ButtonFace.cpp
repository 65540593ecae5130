#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "OrbanelAddin/MyCtrl.h"

// Drawn here, since the library carries no image files: a page with a paper clip on the button
// face. The face's grey and its shades become the desktop's own button colours, as the system
// maps a bitmap's 3-D greys.
QImage LoadButtonFace() {
    constexpr int size = 23;
    const QPalette palette = QGuiApplication::palette();
    QImage face(size, size, QImage::Format_RGB888);
    face.fill(palette.color(QPalette::Button));
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette.color(QPalette::Dark), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 3.5, 11, 15));
    p.setPen(QPen(palette.color(QPalette::Shadow), 1));
    for (int y = 8; y <= 15; y += 3) p.drawLine(QPointF(8, y), QPointF(14, y));
    QPainterPath clip;
    clip.moveTo(15, 20);
    clip.lineTo(15, 6);
    clip.arcTo(QRectF(12, 2, 6, 6), 180, -180);
    clip.lineTo(18, 17);
    clip.arcTo(QRectF(13, 15, 5, 5), 0, -180);
    clip.lineTo(13, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x9A), 1.5));
    p.drawPath(clip);
    return face;
}

/*
 * Registers the dialog template, tray menu and icon in code under their resource numbers, the icon
 * as a drawing function.
 */
#include <QPainter>
#include <QPixmap>

#include "OrbanelScheduler/SchedulerIds.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {

// A clock face: the scheduler's icon in the title bar and the notification area.
QPixmap drawClock(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The face is laid out on a 16 by 16 grid and scaled: at size 32, s is 2 and the circle spans
    // 2 to 30.
    const qreal s = size / 16.0;
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x99), 1.2 * s));
    p.setBrush(QColor(0xF4, 0xF8, 0xFF));
    p.drawEllipse(QRectF(1 * s, 1 * s, 14 * s, 14 * s));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.4 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8 * s, 8 * s), QPointF(8 * s, 3.5 * s));
    p.drawLine(QPointF(8 * s, 8 * s), QPointF(11.5 * s, 9.5 * s));
    return pixmap;
}

}  // namespace

void RegisterSchedulerResources() {
    // A local static is initialised once, even with calls from several threads, so nothing is
    // registered twice.
    static const bool done = [] {
        DialogTemplate t;
        t.id = IDD_ORBANELSCHEDULER_DIALOG;
        t.caption = QStringLiteral("Tavrin Scheduler");
        t.dlu = QSize(330, 260);
        // The frames leave 7 units at the edges: 7 + 316 + 7 is 330, and 146 + 107 + 7 is 260.
        t.controls = {
            {-1, ControlKind::GroupBox, QStringLiteral("Scheduled rule list"), QRect(7, 7, 316, 126), 0},
            {IDC_RUN_STATUS_GROUP, ControlKind::GroupBox, QStringLiteral("Run status"),
             QRect(7, 146, 316, 107), 0},
        };
        registerTemplate(t);
        registerMenu(
            {IDR_TRAY_MENU, {{QStringLiteral("Tray Popup"), {{ID_TRAY_OPEN, QStringLiteral("Open")}}}}});
        Resources::registerIcon(IDR_MAINFRAME, drawClock);
        return true;
    }();
    (void)done;
}

/*
 * Describes the two dialogs as templates and draws the icons in code. The dialogs' constructors
 * call RegisterCompactStorageTemplates themselves, so they do not depend on the full registration
 * having run. Icons are registered as functions of the size, which lets StoreIcon draw for the
 * requested size instead of scaling a finished picture.
 */
#include "CompactStorage/CompactStorageResources.h"

#include <QPainter>
#include <QPixmap>

#include "platform/ui/Dialog.h"
#include "platform/ui/Kit.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {

// A stack of store cylinders, squeezed by two arrows when `arrows` is set.
QPixmap StoreIcon(int size, bool arrows) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 16 by 16 grid; a 32 pixel icon is drawn at scale 2.
    p.scale(size / 16.0, size / 16.0);
    const QColor body(70, 120, 200);
    p.setPen(QPen(body.darker(160), 0.8));
    for (int i = 2; i >= 0; --i) {
        // The tops are 9.4, 6.2 and 3, drawn from the lowest up. Each shape is 4 high but only 3.2
        // apart, so the upper one covers the edge of the one below.
        const qreal top = 3 + i * 3.2;
        p.setBrush(body.lighter(100 + i * 18));
        p.drawRoundedRect(QRectF(arrows ? 4 : 2, top, arrows ? 8 : 12, 4), 2, 2);
    }
    if (arrows) {
        p.setPen(QPen(QColor(40, 150, 60), 1.6, Qt::SolidLine, Qt::RoundCap));
        // The left arrow runs from 1.5 to 3.5 and the right one from 14.5 to 12.5, both pointing
        // at the narrowed stack between 4 and 12.
        for (qreal x : {1.5, 14.5}) {
            const qreal tip = x < 8 ? 3.5 : 12.5;
            p.drawLine(QPointF(x, 8), QPointF(tip, 8));
            p.drawLine(QPointF(tip, 8), QPointF(tip + (x < 8 ? -1.5 : 1.5), 6.5));
            p.drawLine(QPointF(tip, 8), QPointF(tip + (x < 8 ? -1.5 : 1.5), 9.5));
        }
    }
    return pm;
}

}  // namespace

void RegisterCompactStorageTemplates() {
    // The initialiser of a local static runs once, so later calls skip the registration.
    static const bool done = [] {
        DialogTemplate store;
        store.id = IDD_COMPACTSTORAGE_DIALOG;
        store.caption = QStringLiteral("Compact Storage");
        store.dlu = QSize(246, 169);
        // The second radio button has no Group flag and so stays in the first one's group. The
        // list starts disabled to match the initial choice, "All storages".
        store.controls = {
            {IDC_ALL_STORAGES, ControlKind::Radio, QStringLiteral("All storages"), QRect(7, 7, 80, 10),
             Group},
            {IDC_SELECTED_STORAGES, ControlKind::Radio, QStringLiteral("Selected storages"),
             QRect(7, 23, 100, 10), 0},
            {IDC_STORE_LIST, ControlKind::ListCtrl, {}, QRect(7, 41, 232, 97), Group | Disabled},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("Compact Now"), QRect(104, 148, 80, 14), Group},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(189, 148, 50, 14), 0},
        };
        registerTemplate(store);

        DialogTemplate progress;
        progress.id = IDD_PROGRESS_DIALOG;
        progress.caption = QStringLiteral("Storages compacting progress");
        progress.dlu = QSize(248, 140);
        // OK stays hidden and disabled; the progress window uses the Cancel button for closing as
        // well, under a changed caption.
        progress.controls = {
            {IDC_STATUS_LIST, ControlKind::ListCtrl, {}, QRect(7, 7, 234, 86), Group},
            {IDC_PROGRESS, ControlKind::Frame, {}, QRect(7, 99, 234, 14), 0},
            {IDOK, ControlKind::PushButton, QStringLiteral("OK"), QRect(135, 119, 50, 14), Hidden | Disabled},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(191, 119, 50, 14), 0},
        };
        registerTemplate(progress);

        return true;
    }();
    (void)done;
}

void RegisterCompactStorageResources() {
    RegisterCompactStorageTemplates();
    Resources::registerIcon(IDR_MAINFRAME, [](int size) { return StoreIcon(size, false); });
    Resources::registerIcon(IDI_COMPACT_NOW, [](int size) { return StoreIcon(size, true); });
}

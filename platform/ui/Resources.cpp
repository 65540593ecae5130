/*
 * Draws pictures on demand and hands them out by number, together with registered strings. The
 * first call to store() fills a table of factory functions with the built-in numbers; nothing is
 * painted until a lookup runs a factory. Finished bitmaps are kept for the next request, while
 * icons are painted again at each call because their size may differ. Registration replaces what a
 * number stood for, built-in or not, and lookups and registrations take the same lock. Factories
 * run under that lock, so they must not call back into Resources.
 */
#include "platform/ui/Resources.h"

#include <QHash>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

namespace platform::ui {

namespace {

// The mutex guards all four tables, so hold it for as long as an iterator into one of them is in
// use.
struct Store {
    QMutex mutex;
    // These factories take no size: each has its dimensions fixed inside, which is why one cached
    // result per number is enough.
    QHash<int, std::function<QPixmap()>> bitmaps;
    QHash<int, std::function<QPixmap(int)>> icons;
    QHash<int, QString> strings;
    // Holds results of the bitmaps factories. An entry must go when its factory is replaced, or
    // the old picture would still be served.
    QHash<int, QPixmap> bitmapCache;
};

Store& store();

// Opaque magenta as 0xAARRGGBB. The strips have no alpha channel, so this colour marks the pixels
// that belong to no glyph.
constexpr QRgb kMagenta = 0xFFFF00FF;

// Steps of 47 degrees set neighbouring seeds well apart in hue: seed 3 gives 141, and 169 gives
// 7943 % 360 = 23. Seeds should not be negative, since % keeps the sign and the hue could leave
// its range.
QColor tint(int seed) { return QColor::fromHsv((seed * 47) % 360, 150, 210); }

// A banner or header: a soft gradient with a few diagonal bands, varied by the number.
QPixmap banner(int width, int height, int seed) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, tint(seed).lighter(130));
    // A new pixmap has undefined content, so the gradient has to cover the whole of it before the
    // bands go on top.
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor band = tint(seed);
    band.setAlpha(60);
    p.setBrush(band);
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        // At width 532 the bands start at x = 312, 382 and 452. Each is 60 wide, which leaves gaps
        // of 10, and leans 80 to the left on its way down.
        const int x = width - 220 + i * 70;
        path.moveTo(x, 0);
        path.lineTo(x + 60, 0);
        path.lineTo(x - 20, height);
        path.lineTo(x - 80, height);
        path.closeSubpath();
        p.drawPath(path);
    }
    return pm;
}

QPixmap watermark(int width, int height) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(40, 80, 150));
    g.setColorAt(1, QColor(150, 190, 235));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 6));
    p.setBrush(Qt::NoBrush);
    // For 165x428 the centre is (82, 308) and the radii are 30, 58, 86 and 114; the two largest
    // pass the side edges and are cut off there.
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPoint(width / 2, height - 120), 30 + i * 28, 30 + i * 28);
    // A paper clip: what the suite is about.
    p.setPen(QPen(QColor(255, 255, 255, 220), 5, Qt::SolidLine, Qt::RoundCap));
    // The coordinates are fixed and do not follow width and height; the shape needs about 100 by
    // 195 pixels. Negative sweeps run clockwise, so the first arc goes over the top from x = 70 to
    // 100 and the second goes under the bottom back to 55.
    QPainterPath clip;
    clip.moveTo(70, 150);
    clip.lineTo(70, 60);
    clip.arcTo(70, 40, 30, 40, 180, -180);
    clip.lineTo(100, 170);
    clip.arcTo(55, 150, 45, 45, 0, -180);
    clip.lineTo(55, 80);
    p.drawPath(clip);
    return pm;
}

// One 16x16 folder-like glyph on the magenta key, a different colour and mark per index.
void drawFolderGlyph(QPainter& p, int x, int index, int cell) {
    const QColor c = tint(index + 3);
    p.setPen(c.darker(160));
    p.setBrush(c);
    const int s = cell;
    // Index 0 has a lid line in place of the folder tab and returns before the white mark is
    // drawn.
    if (index == 0) {  // a store: a box
        p.drawRect(x + 1, 3, s - 3, s - 6);
        p.drawLine(x + 1, 7, x + s - 2, 7);
        return;
    }
    // The outline adds one pixel to the right and below: in a 16-pixel cell it ends at x + 14 and
    // y = 14, so it stays out of the next cell.
    p.drawRect(x + 1, 4, s - 3, s - 6);
    p.drawRect(x + 1, 2, s / 2 - 1, 2);
    p.setPen(QColor(255, 255, 255));
    // The mark's length repeats every eight cells: index 13 gives 5, and index 8 gives 0, a single
    // point.
    p.drawLine(x + 4, 8, x + 4 + (index % 8), 8);
}

QPixmap strip(int cells, int cell) {
    QImage img(cells * cell, cell, QImage::Format_RGB32);
    img.fill(kMagenta);
    QPainter p(&img);
    for (int i = 0; i < cells; ++i) drawFolderGlyph(p, i * cell, i, cell);
    // Painting has to be finished before the image is read to make the pixmap.
    p.end();
    return QPixmap::fromImage(img);
}

// The large buttons of a shortcut bar: 32-px cells on the magenta key.
QPixmap largeStrip(int cells) {
    QImage img(cells * 32, 32, QImage::Format_RGB32);
    img.fill(kMagenta);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < cells; ++i) {
        // Seeds 1, 4 and 7 for the first three cells give hues 47, 188 and 329.
        const QColor c = tint(i * 3 + 1);
        p.setPen(c.darker(170));
        p.setBrush(c);
        p.drawRoundedRect(i * 32 + 4, 3, 24, 26, 3, 3);
        p.setPen(QPen(Qt::white, 2));
        for (int l = 0; l < 3; ++l) p.drawLine(i * 32 + 9, 10 + l * 6, i * 32 + 23, 10 + l * 6);
    }
    p.end();
    return QPixmap::fromImage(img);
}

// The shapes iconGlyph can draw. A new value needs a case in its switch, otherwise the icon comes
// out fully transparent.
enum class Glyph {
    Plus,
    Pencil,
    Cross,
    Import,
    Folder,
    Calendar,
    Clip,
    Dot,
    Arrow,
    Tick,
    Envelope,
    // The moves of list-to-list choosers, and the variable and counter choosers.
    Right,
    Left,
    AllRight,
    AllLeft,
    Up,
    Down,
    Variables,
    Counter,
};

// A solid triangle pointing along (dx, dy) with its tip at (x, y).
void drawPointer(QPainter& p, qreal x, qreal y, int dx, int dy) {
    const qreal depth = 5.5, half = 4.5;
    const QPointF tip(x, y);
    const QPointF back(x - dx * depth, y - dy * depth);
    p.drawPolygon(
        QPolygonF({tip, back + QPointF(dy * half, dx * half), back - QPointF(dy * half, dx * half)}));
}

QPixmap iconGlyph(Glyph glyph, QColor colour, int size) {
    QPixmap pm(size, size);
    // Without this fill the area around the glyph would hold undefined pixels.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every shape below is laid out on a 16-unit square. Size 32 doubles coordinates, pen widths
    // and font sizes alike, so a case must not use size itself.
    p.scale(size / 16.0, size / 16.0);
    const QPen pen(colour.darker(150), 1.2);
    p.setPen(pen);
    p.setBrush(colour);
    switch (glyph) {
        case Glyph::Plus:
            p.drawRect(QRectF(6.5, 2, 3, 12));
            p.drawRect(QRectF(2, 6.5, 12, 3));
            break;
        case Glyph::Pencil: {
            QPolygonF poly({{3, 13}, {4, 10}, {11, 3}, {13, 5}, {6, 12}});
            p.drawPolygon(poly);
            break;
        }
        case Glyph::Cross:
            // The strokes are the whole shape here, so they take the plain colour and not the
            // darker outline pen.
            p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case Glyph::Import:
            p.drawRect(QRectF(2.5, 8.5, 11, 5));
            p.setPen(QPen(colour.darker(150), 2));
            p.drawLine(QPointF(8, 1), QPointF(8, 9));
            p.drawLine(QPointF(5, 6), QPointF(8, 9));
            p.drawLine(QPointF(11, 6), QPointF(8, 9));
            break;
        case Glyph::Folder:
            p.drawRect(QRectF(1.5, 4.5, 13, 9));
            p.drawRect(QRectF(1.5, 2.5, 6, 2));
            break;
        case Glyph::Calendar:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 3.5, 11, 10));
            p.setBrush(colour);
            p.drawRect(QRectF(2.5, 3.5, 11, 3));
            // Six day marks, at x = 4, 7 and 10 and at y = 8 and 10.5.
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c) p.drawRect(QRectF(4 + c * 3, 8 + r * 2.5, 1.5, 1.2));
            break;
        case Glyph::Clip:
            // With the brush left on, the rounded outline would be filled and the inner wire would
            // hardly show.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colour.darker(130), 1.6));
            p.drawRoundedRect(QRectF(5, 1.5, 6, 13), 3, 3);
            p.drawLine(QPointF(8, 4), QPointF(8, 11));
            break;
        case Glyph::Dot:
            p.drawEllipse(QRectF(3, 3, 10, 10));
            break;
        case Glyph::Arrow: {
            QPolygonF poly({{2, 6}, {9, 6}, {9, 3}, {14, 8}, {9, 13}, {9, 10}, {2, 10}});
            p.drawPolygon(poly);
            break;
        }
        case Glyph::Tick:
            p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 9), QPointF(6.5, 12.5));
            p.drawLine(QPointF(6.5, 12.5), QPointF(13, 4));
            break;
        case Glyph::Envelope:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 3.5, 13, 9));
            p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
            p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
            break;
        case Glyph::Right:
            drawPointer(p, 11.5, 8, 1, 0);
            break;
        case Glyph::Left:
            drawPointer(p, 4.5, 8, -1, 0);
            break;
        case Glyph::AllRight:
            // Each triangle is 5.5 deep, so the two span 3 to 8.5 and 9 to 14.5 and do not
            // overlap.
            drawPointer(p, 8.5, 8, 1, 0);
            drawPointer(p, 14.5, 8, 1, 0);
            break;
        case Glyph::AllLeft:
            drawPointer(p, 1.5, 8, -1, 0);
            drawPointer(p, 7.5, 8, -1, 0);
            break;
        case Glyph::Up:
            drawPointer(p, 8, 4.5, 0, -1);
            // The triangle's base is at y = 10, so a shaft that starts at 9.5 joins it without a
            // gap.
            p.drawRect(QRectF(6.5, 9.5, 3, 4));
            break;
        case Glyph::Down:
            drawPointer(p, 8, 11.5, 0, 1);
            p.drawRect(QRectF(6.5, 2.5, 3, 4));
            break;
        case Glyph::Variables: {
            QFont font = p.font();
            // The painter's scale applies to text too: 11 here becomes 22 pixels in a 32-pixel
            // icon.
            font.setPixelSize(11);
            font.setBold(true);
            p.setFont(font);
            p.setPen(colour.darker(130));
            p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("%"));
            break;
        }
        case Glyph::Counter: {
            QFont font = p.font();
            font.setPixelSize(11);
            font.setBold(true);
            p.setFont(font);
            p.setPen(colour.darker(130));
            p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("#"));
            break;
        }
    }
    return pm;
}

// Shape and colour are captured by value, so the factory can be stored and run long after this
// call returns.
std::function<QPixmap(int)> glyphIcon(Glyph g, QColor c) {
    return [g, c](int size) { return iconGlyph(g, c, size); };
}

Store& store() {
    // The static is initialised once even when threads race for it, and it is never deleted, so
    // calls made while the program exits still find a live store.
    static Store* s = [] {
        auto* st = new Store;
        st->bitmaps.insert(168, [] { return watermark(165, 428); });
        st->bitmaps.insert(169, [] { return banner(532, 90, 169); });
        // The number doubles as the colour seed: 173 gives hue 211 and 182 gives 274.
        for (int id : {173, 174, 175, 176, 177, 178, 179, 181, 182})
            st->bitmaps.insert(id, [id] { return banner(532, 90, id); });
        // Folder strips of the tree image lists: store, calendar, drafts, inbox, journal, notes,
        // outbox, sent, tasks, contacts, mail, deleted, (unused), junk.
        st->bitmaps.insert(249, [] { return strip(14, 16); });
        st->bitmaps.insert(131, [] { return strip(14, 16); });
        st->bitmaps.insert(186, [] { return largeStrip(3); });
        st->icons.insert(202, glyphIcon(Glyph::Plus, QColor(40, 160, 60)));
        st->icons.insert(226, glyphIcon(Glyph::Pencil, QColor(230, 170, 40)));
        st->icons.insert(230, glyphIcon(Glyph::Cross, QColor(200, 40, 40)));
        st->icons.insert(228, glyphIcon(Glyph::Import, QColor(60, 110, 200)));
        st->icons.insert(217, glyphIcon(Glyph::Folder, QColor(240, 200, 80)));
        st->icons.insert(218, glyphIcon(Glyph::Calendar, QColor(70, 120, 210)));
        st->icons.insert(165, glyphIcon(Glyph::Folder, QColor(120, 170, 230)));
        st->icons.insert(167, glyphIcon(Glyph::Envelope, QColor(90, 130, 200)));
        st->icons.insert(133, glyphIcon(Glyph::Envelope, QColor(90, 130, 200)));
        st->icons.insert(134, glyphIcon(Glyph::Folder, QColor(120, 170, 230)));
        // Include and exclude one or all, move up and down, then the variable and counter choosers.
        st->icons.insert(211, glyphIcon(Glyph::Left, QColor(200, 90, 40)));
        st->icons.insert(212, glyphIcon(Glyph::Down, QColor(60, 120, 220)));
        st->icons.insert(213, glyphIcon(Glyph::AllLeft, QColor(200, 90, 40)));
        st->icons.insert(214, glyphIcon(Glyph::AllRight, QColor(40, 150, 60)));
        st->icons.insert(215, glyphIcon(Glyph::Right, QColor(40, 150, 60)));
        st->icons.insert(216, glyphIcon(Glyph::Up, QColor(60, 120, 220)));
        // The four dots differ only in colour: their numbers give hues 213, 260, 307 and 354.
        for (int id : {219, 220, 221, 222}) st->icons.insert(id, glyphIcon(Glyph::Dot, tint(id)));
        st->icons.insert(223, glyphIcon(Glyph::Variables, QColor(120, 60, 170)));
        st->icons.insert(224, glyphIcon(Glyph::Counter, QColor(60, 110, 200)));
        return st;
    }();
    return *s;
}

}  // namespace

// Looks in the cache first and runs the factory only on a miss. The returned pixmap shares its
// pixels with the cached one until either is changed.
QPixmap Resources::bitmap(int id) {
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    auto cached = s.bitmapCache.constFind(id);
    if (cached != s.bitmapCache.constEnd()) return *cached;
    auto it = s.bitmaps.constFind(id);
    // A miss is not remembered, so a number registered later is found at the next call.
    if (it == s.bitmaps.constEnd()) return {};
    // The factory must not be an empty function, as calling one throws. Whatever it returns is
    // cached, even a null pixmap.
    QPixmap pm = (*it)();
    s.bitmapCache.insert(id, pm);
    return pm;
}

QPixmap Resources::iconPixmap(int id, int size) {
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    auto it = s.icons.constFind(id);
    if (it == s.icons.constEnd()) return {};
    // Nothing is cached here, so a caller that paints often should keep the result.
    return (*it)(size);
}

QIcon Resources::icon(int id) {
    // Each iconPixmap call takes the lock by itself. Holding it here as well would deadlock,
    // because the mutex is not recursive.
    QPixmap small = iconPixmap(id, 16);
    if (small.isNull()) return {};
    QIcon icon(small);
    // The second size is drawn for 32 pixels, so larger uses need not stretch the small picture.
    icon.addPixmap(iconPixmap(id, 32));
    return icon;
}

QString Resources::string(int id) {
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return s.strings.value(id);
}

void Resources::registerBitmap(int id, std::function<QPixmap()> make) {
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.bitmaps.insert(id, std::move(make));
    // Drops the picture made by the former factory. Pixmaps already handed out keep their old
    // content.
    s.bitmapCache.remove(id);
}

void Resources::registerIcon(int id, std::function<QPixmap(int)> make) {
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    // There is no cache to clear: the next request uses the new factory, while a QIcon built
    // earlier stays as it was.
    s.icons.insert(id, std::move(make));
}

void Resources::registerString(int id, const QString& text) {
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.strings.insert(id, text);
}

}  // namespace platform::ui

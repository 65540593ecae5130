/*
 * Registers the templates of two main window pages and the Run Now dialog, along with the icons,
 * bitmaps and strings that go with them. The pictures are painted by code, so the registry
 * receives drawing functions: those for icons take a size, those for bitmaps take none.
 * RegisterMainWindowResources is the only way in from outside, and it has to run before a window
 * looks up one of these numbers. Sizes and positions in the templates are dialog units, while the
 * painting functions work in pixels.
 */
#include "Selvorant/MainWindowResources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {

// Shared by the rule page, the About page and the About background; changing it also means moving
// the controls, whose rectangles are fixed numbers.
const QSize kMainPageSize(450, 270);

QPixmap canvas(int size) {
    QPixmap pm(size, size);
    // A new pixmap has undefined contents, so it is cleared before anything is painted on it.
    pm.fill(Qt::transparent);
    return pm;
}

// The program icon: a paper clip over an envelope.
QPixmap programIcon(int size) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(40, 70, 140), 1));
    p.setBrush(QColor(250, 250, 255));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawLine(QPointF(1.5, 4.5), QPointF(8, 10));
    p.drawLine(QPointF(14.5, 4.5), QPointF(8, 10));
    // Without this the clip would be filled with the envelope's colour and hide the lines beneath
    // it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 120, 20), 1.5));
    p.drawRoundedRect(QRectF(9.5, 0.8, 4.5, 10), 2.2, 2.2);
    p.drawLine(QPointF(11.75, 3), QPointF(11.75, 8.5));
    return pm;
}

// Each value needs its own case in glyph; one without a case would give a fully transparent
// picture.
enum class Glyph { Delete, Edit, Import, Log, New, Run, Export, Up, Down };

QPixmap glyph(Glyph kind, int size) {
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // Draws the sheet with its folded corner in the given colour. It leaves its own pen and brush
    // set on the painter, so each case that calls it sets the pen, and the brush where it fills a
    // shape, before drawing on top.
    const auto page = [&](QColor fold) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{3.5, 1.5}, {10, 1.5}, {12.5, 4}, {12.5, 14.5}, {3.5, 14.5}}));
        p.setBrush(fold);
        p.drawPolygon(QPolygonF({{10, 1.5}, {12.5, 4}, {10, 4}}));
    };
    // The head's strokes go back a third of the shaft and the same distance sideways, so they
    // stand at 45 degrees and grow with the arrow. For Up, from (8, 14) to (8, 2), d is (0, -4)
    // and n is (4, 0), so the strokes end at (12, 6) and (4, 6).
    const auto arrow = [&](QPointF from, QPointF to, QColor colour) {
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from, to);
        const QPointF d = (to - from) / 3.0;
        const QPointF n(-d.y(), d.x());
        p.drawLine(to, to - d + n);
        p.drawLine(to, to - d - n);
    };
    switch (kind) {
        case Glyph::Delete:
            p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case Glyph::Edit:
            page(QColor(220, 220, 220));
            p.setPen(QPen(QColor(120, 80, 20), 1));
            p.setBrush(QColor(240, 180, 50));
            p.drawPolygon(QPolygonF({{5, 13}, {6, 10}, {13, 3}, {15, 5}, {8, 12}}));
            break;
        case Glyph::Import:
            page(QColor(200, 220, 250));
            arrow(QPointF(8, 2), QPointF(8, 11), QColor(40, 110, 200));
            break;
        case Glyph::Log:
            page(QColor(220, 220, 220));
            p.setPen(QPen(QColor(120, 120, 120), 1));
            // Four text lines at heights 6, 8, 10 and 12, all inside the sheet, which ends at
            // 14.5.
            for (int l = 0; l < 4; ++l) p.drawLine(QPointF(5, 6 + l * 2), QPointF(11, 6 + l * 2));
            break;
        case Glyph::New:
            page(QColor(200, 240, 200));
            p.setPen(QPen(QColor(30, 140, 50), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 6), QPointF(8, 12));
            p.drawLine(QPointF(5, 9), QPointF(11, 9));
            break;
        case Glyph::Run: {
            p.setPen(QPen(QColor(20, 110, 40), 1));
            p.setBrush(QColor(60, 180, 80));
            p.drawPolygon(QPolygonF({{4, 2}, {13, 8}, {4, 14}}));
            break;
        }
        case Glyph::Export:
            page(QColor(250, 220, 190));
            // The shaft starts on the sheet and ends at 15, past the sheet's right edge at 12.5,
            // so the arrow points out of the page; the one for Import stays inside it.
            arrow(QPointF(6, 9), QPointF(15, 9), QColor(210, 110, 30));
            break;
        case Glyph::Up:
            arrow(QPointF(8, 14), QPointF(8, 2), QColor(40, 110, 200));
            break;
        case Glyph::Down:
            arrow(QPointF(8, 2), QPointF(8, 14), QColor(40, 110, 200));
            break;
    }
    return pm;
}

std::function<QPixmap(int)> icon(Glyph kind) {
    // The kind is captured by value, so the returned function stays valid after this call has
    // ended.
    return [kind](int size) { return glyph(kind, size); };
}

// The About page's background: a soft sky over the whole page.
QPixmap aboutBackground() {
    // Converting the page's dialog units gives a picture of the same pixel size as the page,
    // whatever the dialog font makes of a unit.
    const QSize size = dluToPixels(kMainPageSize);
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(226, 236, 250));
    sky.setColorAt(1, QColor(255, 255, 255));
    p.fillRect(pm.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 216, 240));
    QPainterPath wave;
    // The curve runs from 80 percent of the height at the left edge to 82 percent at the right;
    // the two lines after it go through the bottom corners, so the fill covers everything below
    // the wave.
    wave.moveTo(0, size.height() * 0.8);
    wave.cubicTo(size.width() * 0.3, size.height() * 0.7, size.width() * 0.6, size.height() * 0.95,
                 size.width(), size.height() * 0.82);
    wave.lineTo(size.width(), size.height());
    wave.lineTo(0, size.height());
    p.drawPath(wave);
    return pm;
}

// The small picture beside the product title: the program icon, large.
QPixmap aboutPicture() { return programIcon(64); }

void registerAll() {
    // The row of buttons and the boxes below it keep 7 units free at each side: 7 + 436 and 381 +
    // 62 both end at 443 of 450. The four narrow buttons have no caption and depend on a picture
    // to be told apart. The grid's frame is hidden and holds the space between the buttons and the
    // details.
    registerTemplate(
        {IDD_MAIN_RULE_PAGE,
         QStringLiteral("Rules"),
         kMainPageSize,
         {
             {-1, ControlKind::Static,
              QStringLiteral(
                  "Email attachments will be processed by Outlook using the Rule(s) in the following order:"),
              QRect(7, 7, 436, 9), 0},
             {IDC_NEW_RULE, ControlKind::PushButton, QStringLiteral("New Rule"), QRect(7, 19, 58, 15), Group},
             {IDC_EDIT_RULE, ControlKind::PushButton, {}, QRect(69, 19, 20, 15), 0},
             {IDC_DELETE_RULE, ControlKind::PushButton, {}, QRect(92, 19, 20, 15), 0},
             {IDC_PRIORITY_UP, ControlKind::PushButton, {}, QRect(115, 19, 20, 15), 0},
             {IDC_PRIORITY_DOWN, ControlKind::PushButton, {}, QRect(138, 19, 20, 15), 0},
             {IDC_EXPORT_RULE, ControlKind::PushButton, QStringLiteral("Export Rule"), QRect(163, 19, 62, 15),
              0},
             {IDC_IMPORT_RULE, ControlKind::PushButton, QStringLiteral("Import Rule"), QRect(229, 19, 62, 15),
              0},
             {IDC_RUN_NOW, ControlKind::PushButton, QStringLiteral("Run Now"), QRect(381, 19, 62, 15), 0},
             {IDC_GRID_PLACE, ControlKind::Frame, {}, QRect(7, 38, 436, 100), Hidden},
             {-1, ControlKind::Static, QStringLiteral("Selected Rule Details"), QRect(7, 143, 200, 9), 0},
             {IDC_RULE_DETAILS, ControlKind::RichEdit, {}, QRect(7, 154, 436, 109), Group | ReadOnly},
         }});
    // Website, Sales and Support are only captions here; the targets behind them are the strings
    // registered at the end of this function.
    registerTemplate(
        {IDD_MAIN_ABOUT_PAGE,
         QStringLiteral("About"),
         kMainPageSize,
         {
             {-1, ControlKind::Static, QStringLiteral("Tavrin for Attachment Management"),
              QRect(70, 30, 290, 12), 0},
             {IDC_VERSION, ControlKind::Static, QStringLiteral("Version"), QRect(70, 46, 200, 9), 0},
             {IDC_COMPANY_WEBSITE, ControlKind::Static, QStringLiteral("Website"), QRect(70, 80, 150, 12), 0},
             {IDC_CONTACT_SALES, ControlKind::Static, QStringLiteral("Sales"), QRect(70, 96, 150, 12), 0},
             {IDC_CONTACT_SUPPORT, ControlKind::Static, QStringLiteral("Support"), QRect(70, 112, 150, 12),
              0},
         }});
    // The Group flag on the first radio button starts a group that lasts until the next control
    // with the flag, the first check box. That makes the three message choices exclude one
    // another, so a control put between them must not carry the flag.
    registerTemplate(
        {IDD_RUN_NOW,
         QStringLiteral("Run Now"),
         QSize(280, 226),
         {
             {-1, ControlKind::Static, QStringLiteral("Select Rule to run :"), QRect(7, 7, 120, 9), 0},
             {IDC_RUN_RULE_LIST,
              ControlKind::ListCtrl,
              {},
              QRect(7, 18, 266, 104),
              Group | AlwaysShowSelection},
             {-1, ControlKind::GroupBox, QStringLiteral("Apply selected rules to"), QRect(7, 127, 266, 28),
              0},
             {IDC_ALL_MESSAGES, ControlKind::Radio, QStringLiteral("All Messages"), QRect(15, 139, 75, 10),
              Group},
             {IDC_READ_MESSAGES, ControlKind::Radio, QStringLiteral("Read Messages"), QRect(95, 139, 80, 10),
              0},
             {IDC_UNREAD_MESSAGES, ControlKind::Radio, QStringLiteral("Unread Messages"),
              QRect(180, 139, 90, 10), 0},
             {IDC_IGNORE_PROCESSED, ControlKind::CheckBox,
              QStringLiteral("Ignore messages that have been processed earlier "), QRect(7, 162, 266, 10),
              Group},
             {IDC_SKIP_ROLLBACK, ControlKind::CheckBox, QStringLiteral("Skip rollback information "),
              QRect(7, 176, 266, 10), Group},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("Run Now"), QRect(165, 203, 56, 16), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(225, 203, 48, 16), 0},
         }});

    // The same function also draws the About page's picture at 64 pixels, so a change to the icon
    // shows in both places.
    Resources::registerIcon(IDR_MAINFRAME, programIcon);
    // The kit's pictures of these numbers show no direction; the priority buttons need one.
    Resources::registerIcon(IDI_UP, icon(Glyph::Up));
    Resources::registerIcon(IDI_DOWN, icon(Glyph::Down));
    Resources::registerIcon(IDI_DELETE, icon(Glyph::Delete));
    Resources::registerIcon(IDI_EDIT, icon(Glyph::Edit));
    Resources::registerIcon(IDI_IMPORT, icon(Glyph::Import));
    Resources::registerIcon(IDI_LOG, icon(Glyph::Log));
    Resources::registerIcon(IDI_NEW_RULE, icon(Glyph::New));
    Resources::registerIcon(IDI_RUN_NOW, icon(Glyph::Run));
    Resources::registerIcon(IDI_EXPORT, icon(Glyph::Export));
    Resources::registerBitmap(IDB_ABOUT_BACKGROUND, aboutBackground);
    Resources::registerBitmap(IDB_ABOUT_PICTURE, aboutPicture);
    Resources::registerString(IDS_COMPANY_WEBSITE, QStringLiteral("https://www.example.com/tavrin/"));
    Resources::registerString(IDS_CONTACT_SALES, QStringLiteral("mailto:sales@example.com"));
    Resources::registerString(IDS_CONTACT_SUPPORT, QStringLiteral("mailto:support@example.com"));
}

}  // namespace

void RegisterMainWindowResources() {
    // The comma expression runs registerAll and then yields true for the static, which is
    // initialised once. Every window that needs these resources can therefore call this function
    // without registering them again.
    static const bool registered = (registerAll(), true);
    (void)registered;
}

/*
 * Keeps equal-sized pixmaps in one vector, cut from a strip or rendered from icons, and hands them
 * out by index; a Create call sets the cell size that later Add calls cut or scale to.
 */
#include "platform/ui/ImageList.h"

#include <QBitmap>

#include "platform/ui/Resources.h"

namespace platform::ui {

bool ImageList::Create(int cx, int cy, unsigned, int, int) {
    m_cx = cx;
    m_cy = cy;
    m_images.clear();
    return cx > 0 && cy > 0;
}

bool ImageList::Create(int bitmapId, int cx, int, COLORREF mask) {
    const QPixmap strip = Resources::bitmap(bitmapId);
    if (strip.isNull() || cx <= 0) return false;
    m_cx = cx;
    m_cy = strip.height();
    m_images.clear();
    return Add(strip, mask) >= 0;
}

int ImageList::Add(const QPixmap& strip, COLORREF mask) {
    if (strip.isNull() || m_cx <= 0) return -1;
    const int first = GetImageCount();
    const QColor key = toQColor(mask);
    // Only whole cells are taken: a strip 50 wide with m_cx 16 gives cells at 0, 16 and 32, and
    // the last 2 pixels are dropped. A strip narrower than one cell adds nothing, so the result is
    // -1.
    for (int x = 0; x + m_cx <= strip.width(); x += m_cx) {
        QPixmap cell = strip.copy(x, 0, m_cx, qMin(m_cy, strip.height()));
        cell.setMask(cell.createMaskFromColor(key, Qt::MaskInColor));
        m_images.push_back(cell);
    }
    return GetImageCount() > first ? first : -1;
}

int ImageList::Add(const QIcon& icon) {
    if (icon.isNull()) return -1;
    m_images.push_back(icon.pixmap(QSize(m_cx, m_cy)));
    return GetImageCount() - 1;
}

QIcon ImageList::icon(int index) const {
    if (index < 0 || index >= GetImageCount()) return {};
    return QIcon(m_images[index]);
}

QPixmap ImageList::pixmap(int index) const {
    if (index < 0 || index >= GetImageCount()) return {};
    return m_images[index];
}

}  // namespace platform::ui

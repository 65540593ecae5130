#pragma once

#include <QIcon>
#include <QPixmap>
#include <QVector>

#include "platform/ui/Kit.h"

namespace platform::ui {

constexpr unsigned ILC_MASK = 0x1;
constexpr unsigned ILC_COLOR24 = 0x18;
constexpr unsigned ILC_COLOR32 = 0x20;

// A list of same-sized images, indexed from 0, as tree and list controls show them.
class ImageList {
public:
    // An empty list of cx x cy images; the flags, initial size and growth are accepted as given.
    bool Create(int cx, int cy, unsigned flags, int initial, int grow);
    // A list filled from a strip bitmap of the resources, split into cx-wide images, with
    // mask as the transparent colour. False when the bitmap is unknown.
    bool Create(int bitmapId, int cx, int grow, COLORREF mask);

    // Appends the images of a strip, each image width wide, mask colour transparent;
    // the index of the first, or -1 for an empty bitmap.
    int Add(const QPixmap& strip, COLORREF mask);
    // Appends one icon scaled to the list's size; its index, or -1 for a null icon.
    int Add(const QIcon& icon);

    int GetImageCount() const { return int(m_images.size()); }
    QSize imageSize() const { return {m_cx, m_cy}; }
    // Null icon for an index out of range.
    QIcon icon(int index) const;
    QPixmap pixmap(int index) const;

private:
    int m_cx = 16;
    int m_cy = 16;
    QVector<QPixmap> m_images;
};

}  // namespace platform::ui

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <functional>

namespace platform::ui {

// The programs' resources by number: bitmaps, 16x16 icons and strings. The suite ships no
// picture files; each known bitmap and icon is drawn here at its stated size, and programs add
// their own numbers (string tables, their icons) at start-up.
class Resources {
public:
    // Null pixmap for an unknown number.
    static QPixmap bitmap(int id);
    // Null icon for an unknown number.
    static QIcon icon(int id);
    static QPixmap iconPixmap(int id, int size = 16);
    // Empty for an unknown number (as LoadString leaves the buffer empty).
    static QString string(int id);

    static void registerBitmap(int id, std::function<QPixmap()> make);
    static void registerIcon(int id, std::function<QPixmap(int size)> make);
    static void registerString(int id, const QString& text);
};

}  // namespace platform::ui

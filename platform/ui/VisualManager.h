#pragma once

#include <QColor>
#include <QFont>

namespace platform::ui {

// The kit's visual-manager look, as one Qt style and palette for the whole program: Fusion
// with soft blue selection and light window faces. Call once after the QApplication exists.
void applyVisualManagerLook();

// The kit's global colours and font the windows draw with.
struct KitGlobals {
    QColor clrHilite;
    QColor clrTextHilite;
    QColor clrWindow;
    QColor clrWindowText;
    QColor clrBtnFace;
    QFont fontRegular;
};
KitGlobals globalData();

}  // namespace platform::ui

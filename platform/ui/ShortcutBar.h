#pragma once

#include <QWidget>

#include "platform/ui/ImageList.h"
#include "platform/ui/Messages.h"

class QLabel;
class QToolBox;

namespace platform::ui {

// The outlook-style shortcut bar: a title, pages of large buttons; a button click sends
// WM_COMMAND with the button's command id to the window the bar sits in.
class ShortcutBar : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutBar(QWidget* parent = nullptr);
    void SetTitle(const QString& title);
    // The new page's index.
    int AddPage(const QString& caption);
    // A button on a page with an image of the list (-1: none) and the command it sends.
    bool AddButton(int page, const QString& text, const ImageList* images, int image, int commandId);
    int GetPageCount() const;
    int buttonCount(int page) const;
    // Presses the button as a click would.
    void clickButton(int page, int index);

private:
    QToolBox* m_box;
    QLabel* m_title;
};

}  // namespace platform::ui

// The suite's shared windows and controls: a static text shown as a link that opens its target
// (a web or "mailto:" address) through the shell and tells its dialog when it is clicked.
#pragma once

#include <optional>

#include "platform/ui/Controls.h"
#include "platform/ui/Kit.h"

namespace platform::ui {
class Dialog;
}

// Drawn underlined in link colours on white with a hand cursor. A template control that was
// disabled keeps the disabled look as the link's own flag while its window stays enabled: it
// shows no hand cursor, opens nothing and tells no one.
class CHyperLink : public platform::ui::StaticText {
    Q_OBJECT
public:
    explicit CHyperLink(QWidget* parent = nullptr);
    ~CHyperLink() override;

    // The caption drawn (none: the window text at each paint); the link fits itself to it at
    // its next paint.
    void SetLinkText(const std::optional<QString>& text);
    // What a click opens (none: nothing).
    void SetLinkUrl(const std::optional<QString>& text);
    // Attaches the link to the static control of that id; false when the dialog has none.
    bool SubclassDlgItem(int id, platform::ui::Dialog* parent);

    // The window's size for a caption of that extent: 21 pixels wider, 2 taller, at least 18 high.
    static QSize FitSize(const QSize& extent);

    bool isLinkDisabled() const { return m_bDisabled != 0; }
    bool isHovering() const { return m_bHovering != 0; }
    bool isPressed() const { return m_bPressed != 0; }
    // The colours the caption and the underline are drawn in now.
    QColor captionColour() const;
    QColor underlineColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // At attachment: a disabled template control becomes an enabled window with the link's own
    // disabled flag, so it still sees the mouse.
    void PreSubclassWindow();
    void setHandCursor();

    std::optional<QString> m_caption;
    std::optional<QString> m_target;
    int m_bOpenOnClick = 1;
    QFont m_font;
    platform::ui::COLORREF m_linkColour = 0xFF0000;
    platform::ui::COLORREF m_hoverColour = 0x0000FF;
    platform::ui::COLORREF m_pressedColour = 0xE100C8;
    platform::ui::COLORREF m_background;
    int m_bDisabled = 0;
    int m_bHovering = 0;
    int m_bPressed = 0;
    int m_bResizePending = 1;
};

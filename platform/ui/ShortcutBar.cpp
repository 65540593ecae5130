/*
 * Stacks a title above a tool box whose pages each hold a column of buttons. Pages come first:
 * AddPage returns the index that AddButton and the other page methods take. A click, real or
 * through clickButton, looks up the window around the bar and gives it the button's command.
 */
#include "platform/ui/ShortcutBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

// Breaks a caption at blanks so that no line is wider than the bar, as the kit's bar wraps
// its button texts; a single word wider than that stays whole.
QString wrapToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    // A bar narrower than the room taken off for margins gives no usable width, so the caption
    // stays on one line.
    if (width <= 0) return text;
    QStringList lines;
    QString line;
    // Runs of blanks count as one.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test is skipped for an empty line, so a word that is too wide still gets a line of
        // its own and no blank line comes before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

ShortcutBar::ShortcutBar(QWidget* parent)
    : QWidget(parent), m_box(new QToolBox(this)), m_title(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_title->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the dark background set in its palette.
    m_title->setAutoFillBackground(true);
    QPalette p = m_title->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Dark));
    p.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(p);
    m_title->setMinimumHeight(22);
    m_title->hide();
    layout->addWidget(m_title);
    layout->addWidget(m_box, 1);
}

void ShortcutBar::SetTitle(const QString& title) {
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

int ShortcutBar::AddPage(const QString& caption) {
    // It needs no parent here, since the tool box takes ownership in addItem.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return m_box->addItem(page, caption);
}

bool ShortcutBar::AddButton(int page, const QString& text, const ImageList* images, int image,
                            int commandId) {
    QWidget* host = m_box->widget(page);
    // An index with no page gives null, and nothing is created.
    if (!host) return false;
    auto* button = new QToolButton(host);
    // The room a button has: the bar less the page's margins and the button's own frame.
    button->setText(wrapToWidth(text, button->fontMetrics(), width() - 28));
    // Shows the caption without the line breaks put in above.
    button->setToolTip(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    if (images && image >= 0) {
        button->setIcon(images->icon(image));
        button->setIconSize(images->imageSize());
    }
    setControlId(button, commandId);
    // The target is looked up at each click, so the bar may move to another window after its
    // buttons are made.
    connect(button, &QToolButton::clicked, this, [this, commandId] {
        if (MessageTarget* target = parentTarget(this))
            target->WindowProc(WM_COMMAND, MAKEWPARAM(commandId, 0), 0);
    });
    host->layout()->addWidget(button);
    return true;
}

int ShortcutBar::GetPageCount() const { return m_box->count(); }

int ShortcutBar::buttonCount(int page) const {
    QWidget* host = m_box->widget(page);
    // Counts only buttons placed directly on the page, not ones nested deeper.
    return host ? int(host->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size()) : 0;
}

void ShortcutBar::clickButton(int page, int index) {
    QWidget* host = m_box->widget(page);
    if (!host) return;
    // The list follows the order in which the buttons were added, so index 0 is the first.
    const auto buttons = host->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (index >= 0 && index < buttons.size()) buttons[index]->click();
}

}  // namespace platform::ui

/*
 * Asks whether to stop a process, using a template and icon that are registered on first need
 * under the caller's numbers. Both are registered before the base class is constructed, and
 * OnInitDialog then puts the icon into its control.
 */
#include "common/windows/ConformationDlg.h"

#include <QLabel>
#include <QPainter>

#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {

constexpr int kIconControl = 1100;
constexpr int kQuestionText = 1101;

// A question mark in a blue disc, at the dialog icon's size.
QPixmap questionIcon(int size) {
    QPixmap pm(size, size);
    // A new pixmap has undefined contents, so the corners outside the disc must be cleared.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes scale with the icon: at 32 pixels the pen is 2 wide and the mark 21 high. The disc's
    // inset of 1 leaves room for the outer half of that pen.
    p.setPen(QPen(QColor(30, 80, 160), size / 16.0));
    p.setBrush(QColor(70, 130, 210));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(size * 2 / 3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

int registeredTemplate(int templateId, int iconId) {
    // A template already registered under this number is kept, whether from an earlier call or the
    // program itself; the icon below follows the same rule.
    if (!findTemplate(templateId)) {
        DialogTemplate t;
        t.id = templateId;
        t.caption = QStringLiteral("Tavrin for Attachment Management");
        t.dlu = QSize(187, 58);
        t.controls = {
            {kIconControl, ControlKind::Static, {}, QRect(6, 9, 21, 20), 0},
            {kQuestionText, ControlKind::Static, QStringLiteral("Are you sure you want to stop the process?"),
             QRect(38, 10, 145, 20), 0},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("Yes"), QRect(48, 37, 42, 14), Group},
            {IDCANCEL, ControlKind::PushButton, QStringLiteral("No"), QRect(97, 37, 42, 14), 0},
        };
        registerTemplate(t);
    }
    if (Resources::icon(iconId).isNull()) Resources::registerIcon(iconId, questionIcon);
    return templateId;
}

}  // namespace

CConformationDlg::CConformationDlg(QWidget* parent, int templateId, int iconId)
    : Dialog(registeredTemplate(templateId, iconId), parent), m_iconId(iconId) {}

bool CConformationDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (auto* icon = item<QLabel>(kIconControl)) icon->setPixmap(Resources::iconPixmap(m_iconId, 32));
    // The question may take two lines in a wider font than the template was drawn for.
    if (auto* text = item<QLabel>(kQuestionText)) text->setWordWrap(true);
    return true;
}

/*
 * Shows an About box from a template registered in code. The template carries placeholder texts,
 * which the constructor and OnInitDialog replace with the given program name.
 */
#include "common/windows/AboutDlg.h"

#include <QLabel>

#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {

constexpr int kTemplate = 100;
constexpr int kIcon = 128;
constexpr int kIconControl = 1100;
constexpr int kVersionText = 1101;

void registerAboutTemplate() {
    // The static's initialiser runs once per process, so further boxes do not register the
    // template again.
    static const bool registered = [] {
        DialogTemplate t;
        t.id = kTemplate;
        t.caption = QStringLiteral("About VelkoRunNowPro");
        t.dlu = QSize(235, 55);
        t.controls = {
            {kIconControl, ControlKind::Static, {}, QRect(11, 17, 21, 20), 0},
            {kVersionText, ControlKind::Static, QStringLiteral("VelkoRunNowPro Version 1.0"),
             QRect(40, 10, 134, 20), 0},
            {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(178, 7, 50, 16), Group},
        };
        registerTemplate(t);
        return true;
    }();
    (void)registered;
}

int registeredTemplate() {
    registerAboutTemplate();
    return kTemplate;
}

}  // namespace

// The template is registered while the base class's argument is evaluated, before Dialog receives
// its number.
CAboutDlg::CAboutDlg(const QString& programName, QWidget* parent)
    : Dialog(registeredTemplate(), parent), m_programName(programName) {
    setWindowTitle(QStringLiteral("About ") + programName);
}

bool CAboutDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Follows the base call, so that the program's name replaces the template's text.
    SetDlgItemText(kVersionText, m_programName + QStringLiteral(" Version 1.0"));
    if (auto* icon = item<QLabel>(kIconControl)) icon->setPixmap(Resources::iconPixmap(kIcon, 32));
    if (auto* text = item<QLabel>(kVersionText)) text->setWordWrap(true);
    return true;
}

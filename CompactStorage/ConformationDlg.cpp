#include "CompactStorage/ConformationDlg.h"

#include "CompactStorage/CompactStorageResources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

CConformationDlg::CConformationDlg(QWidget* parent)
    : Dialog((RegisterCompactStorageTemplates(), IDD), parent) {}

bool CConformationDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (auto* icon = item<StaticText>(IDC_CONFIRMATION_ICON))
        icon->setPixmap(Resources::iconPixmap(IDI_CONFIRMATION, 32));
    // The kit's font is wider than the template's: the question may take two lines.
    if (auto* text = item<StaticText>(IDC_CONFIRMATION_TEXT)) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return true;
}

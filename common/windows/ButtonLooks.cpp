/*
 * Looks up each table row's id as a Button; a row without a match is skipped and the rest still
 * apply.
 */
#include "common/windows/ButtonLooks.h"

#include "platform/ui/Controls.h"

void SetButtonLooks(platform::ui::Dialog& dialog, std::initializer_list<ST_BUTTON_LOOK> looks) {
    for (const ST_BUTTON_LOOK& look : looks) {
        if (auto* button = dialog.item<platform::ui::Button>(look.id)) {
            button->SetImage(look.icon);
            button->SetTooltip(QString::fromLatin1(look.tip));
        }
    }
}

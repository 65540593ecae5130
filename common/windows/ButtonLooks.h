// The suite's shared windows: the icon and tool tip of a dialog's buttons, set from one table.
#pragma once

#include <initializer_list>

#include "platform/ui/Dialog.h"

struct ST_BUTTON_LOOK {
    int id;
    int icon;
    const char* tip;
};

// Gives each button of the table that the dialog holds its icon and tool tip; ids the dialog
// does not hold are passed over.
void SetButtonLooks(platform::ui::Dialog& dialog, std::initializer_list<ST_BUTTON_LOOK> looks);

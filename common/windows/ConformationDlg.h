// The stop confirmation of every progress window: "Are you sure you want to stop the process?"
// with Yes (ends with 1) and No (ends with 2, as do Esc and closing it).
#pragma once

#include "platform/ui/Dialog.h"

class CConformationDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    // The template and icon numbers of the program's copy (141 and 142 unless it has its own).
    explicit CConformationDlg(QWidget* parent = nullptr, int templateId = 141, int iconId = 142);

    bool OnInitDialog() override;

private:
    int m_iconId;
};

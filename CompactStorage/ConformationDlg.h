// The stop confirmation of the progress window: Yes ends it with 1; No, Esc and closing with 2.
#pragma once

#include "platform/ui/Dialog.h"

class CConformationDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    static constexpr int IDD = 131;
    explicit CConformationDlg(QWidget* parent = nullptr);
    bool OnInitDialog() override;
};

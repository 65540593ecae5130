// The rule editing windows: the empty "Edit Templete" dialog, OK and Cancel only.
#pragma once

#include "platform/ui/Dialog.h"

class CVelkoEditTemplate : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CVelkoEditTemplate(QWidget* parent = nullptr);
    ~CVelkoEditTemplate() override;
};

// The About box of the suite's smaller programs: the program's icon, its name and version, OK.
#pragma once

#include "platform/ui/Dialog.h"

class CAboutDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    // programName as the program calls itself ("VelkoRunNowPro"): the caption reads "About "
    // and the name, the text the name and " Version 1.0"; the icon is the program's icon 128.
    explicit CAboutDlg(const QString& programName, QWidget* parent = nullptr);

    bool OnInitDialog() override;

private:
    QString m_programName;
};

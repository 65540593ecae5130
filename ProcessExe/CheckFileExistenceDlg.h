// The question the send-time restore asks when the original file of a link or description
// attachment cannot be found: locate the file, skip it, or skip every further missing file of
// the outgoing item. The dialog only reports the choice and the located file.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/ui/Dialog.h"

constexpr int IDD_CHECK_FILE_EXISTENCE = 129;
constexpr int IDC_FILE_MISSING_TEXT = 1003;
constexpr int IDC_NO_TO_ALL = 1002;

// The choices the dialog ends with.
constexpr std::int32_t MISSING_FILE_LOCATED = 0;
constexpr std::int32_t MISSING_FILE_SKIP = 1;
constexpr std::int32_t MISSING_FILE_SKIP_ALL = 2;

class CCheckFileExistenceDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    CCheckFileExistenceDlg();

    // Shows "File "<path>" not exist. Do you want to locate this file.".
    bool OnInitDialog() override;
    // The file-open dialog: a chosen file ends this dialog as located; a cancelled one keeps it open.
    void OnOK() override;
    // Cancel, Esc and the close box: skip this file.
    void OnCancel() override;
    void OnNoToAll();

    QString fileName;  // after a locate: the chosen file's name, without folder
    QString path;      // set before the run: the path not found; after a locate: the chosen file
    std::int32_t choice = MISSING_FILE_LOCATED;
};

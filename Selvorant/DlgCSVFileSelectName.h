// The rule editing windows: the dialog that lists the lines of a text file and returns the
// ones chosen.
#pragma once

#include <QStringList>

#include "common/windows/GenericListCtrl.h"
#include "platform/ui/Dialog.h"

// Every non-empty line of the file (UTF-8, lines ending "\n" or "\r\n") is one row, untouched;
// OK is enabled once there is a row. Without a path the dialog ends at once as cancelled; a file
// that cannot be read or is not text is named in a message and the dialog ends as cancelled.
class CDlgCSVFileSelectName : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CDlgCSVFileSelectName(QWidget* parent = nullptr);
    ~CDlgCSVFileSelectName() override;

    void SetFilePath(const QString& path) { m_strFilePath = path; }
    // Appends the chosen lines, top to bottom, to the list; their number.
    int GetChosenNames(QStringList& names) const;

    bool OnInitDialog() override;
    void OnOK() override;

    CGenericListCtrl m_listCtrl;
    QStringList m_lstChosenNames;
    QString m_strFilePath;

private:
    // The rows from the file; the message for the user when it cannot be read as text.
    QString LoadFile();
};

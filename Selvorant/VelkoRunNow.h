// The Run Now dialog: the user ticks stored rules and chooses the messages and options; the
// choice goes to the run-now program through the hand-over file, and the dialog stays locked
// until that program has ended, then closes itself.
#pragma once

#include "common/windows/GenericListCtrl.h"
#include "platform/ui/Dialog.h"

class CVelkoRunNow : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CVelkoRunNow(QWidget* parent = nullptr);
    ~CVelkoRunNow() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    // WM_CLOSE: unlocks the dialog and ends it as Cancel does.
    void OnClose();
    // Empties the list and fills it from the rule store; false when the rules could not be read.
    bool FillRuleList();

    // Whether Run Now was pressed and the started program has not ended yet.
    bool isRunning() const { return m_bRunning; }

    CGenericListCtrl m_listCtrl;
    int m_nMessageScope = 0;
    int m_bIgnoreProcessed = 1;
    int m_bSkipRollback = 0;

private:
    void SetRunning(bool running);
    bool m_bRunning = false;
};

// The rule editing windows: the Sender tab of the filter sheet.
#pragma once

#include "Selvorant/VelkoFilterAddressPage.h"

// The sender list and its bit 0x40; senders also come from the lines of a CSV file.
class CVelkoFilterSenderPage : public CVelkoFilterAddressPage {
    Q_OBJECT
public:
    CVelkoFilterSenderPage();
    ~CVelkoFilterSenderPage() override;

    bool OnInitDialog() override;

private:
    void ImportFromCsv();
};

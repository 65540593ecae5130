// The rule editing windows: the Recipient tab of the filter sheet.
#pragma once

#include "Selvorant/VelkoFilterAddressPage.h"

// The recipient list and its bit 0x80.
class CVelkoFilterRecipientPage : public CVelkoFilterAddressPage {
    Q_OBJECT
public:
    CVelkoFilterRecipientPage();
    ~CVelkoFilterRecipientPage() override;
};

/*
 * Sets up the Recipient tab purely by configuration: the constructor hands the base page its
 * control ids, list kind, texts and a pointer to the `recipients` member of ST_FILTER_PAGE, and
 * the rest comes from CVelkoFilterAddressPage.
 */
#include "Selvorant/VelkoFilterRecipientPage.h"

#include "Selvorant/ArchiveFilterTemplates.h"

CVelkoFilterRecipientPage::CVelkoFilterRecipientPage()
    : CVelkoFilterAddressPage({IDD_FILTER_RECIPIENT,
                               "Recipient",
                               IDC_FILTER_RECIPIENTS,
                               {IDC_FILTER_RECIPIENT_ADD},
                               IDC_FILTER_RECIPIENT_REMOVE,
                               FILTER_RECIPIENT_LIST,
                               &ST_FILTER_PAGE::recipients,
                               "Selected Recipients List",
                               "Add recipient",
                               "Remove selected recipient(s)"}) {}

CVelkoFilterRecipientPage::~CVelkoFilterRecipientPage() = default;

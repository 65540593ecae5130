/*
 * Configures the shared address page for senders and adds a second way to fill the list, from a
 * CSV file. The import button opens a file chooser, then a dialog in which names from that file
 * are picked, and the picked names go to the base class through AppendAddresses.
 */
#include "Selvorant/VelkoFilterSenderPage.h"

#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/DlgCSVFileSelectName.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;

CVelkoFilterSenderPage::CVelkoFilterSenderPage()
    : CVelkoFilterAddressPage({IDD_FILTER_SENDER,
                               "Sender",
                               IDC_FILTER_SENDERS,
                               {IDC_FILTER_SENDER_ADD, IDC_FILTER_SENDER_IMPORT},
                               IDC_FILTER_SENDER_REMOVE,
                               FILTER_SENDER_LIST,
                               &ST_FILTER_PAGE::senders,
                               "Selected Senders List",
                               "Add sender",
                               "Remove selected sender(s)"}) {
    onClicked(IDC_FILTER_SENDER_IMPORT, [this] { ImportFromCsv(); });
}

CVelkoFilterSenderPage::~CVelkoFilterSenderPage() = default;

bool CVelkoFilterSenderPage::OnInitDialog() {
    CVelkoFilterAddressPage::OnInitDialog();
    auto* import = item<Button>(IDC_FILTER_SENDER_IMPORT);
    import->SetImage(IDI_LIST_IMPORT);
    import->SetTooltip(QStringLiteral("Add sender from CSV file"));
    return true;
}

void CVelkoFilterSenderPage::ImportFromCsv() {
    const QString path =
        Shell::getOpenFileName(this, QStringLiteral("Open"), QString(), QStringLiteral("CSV Files (*.csv)"));
    if (!path.isEmpty()) {
        CDlgCSVFileSelectName dialog(this);
        dialog.SetFilePath(path);
        if (dialog.DoModal() == IDOK) {
            QStringList names;
            dialog.GetChosenNames(names);
            AppendAddresses(names);
        }
    }
    // Runs on every way out, a cancelled chooser or dialog included, so AfterAdding must not take
    // it for granted that an address was added.
    AfterAdding();
}

#pragma once

#include <QDialog>

#include "platform/redemption/Redemption.h"

class QListWidget;

namespace platform::redemption {

// The address book's selection window: the profile's entries in a list, several may be picked.
class AddressBookDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddressBookDialog(const AddressBookRequest& request, QWidget* parent = nullptr);
    QList<int> picked() const;

private:
    QListWidget* m_list = nullptr;
};

// Runs the hook when one is set, else the dialog.
std::optional<QList<int>> askAddressBook(const AddressBookRequest& request);

}  // namespace platform::redemption

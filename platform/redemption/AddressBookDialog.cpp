/*
 * Asks the user to choose address book entries in a modal list, or lets an installed hook answer
 * in its place. Either way the answer is a list of row positions in the request's entries, or
 * nothing when cancelled.
 */
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QVBoxLayout>

#include "platform/redemption/AddressBookDialog_p.h"

namespace platform::redemption {

namespace {
QMutex hookMutex;
AddressBookHook& hook() {
    static AddressBookHook h;
    return h;
}
}  // namespace

void setAddressBookHook(AddressBookHook h) {
    QMutexLocker lock(&hookMutex);
    hook() = std::move(h);
}

AddressBookDialog::AddressBookDialog(const AddressBookRequest& request, QWidget* parent) : QDialog(parent) {
    setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(request.label, this));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Adds one row per entry in the same order, which lets picked() return row numbers as entry
    // positions. An entry whose name equals its address is shown once.
    for (const auto& entry : request.entries)
        m_list->addItem(entry.name == entry.address
                            ? entry.address
                            : QStringLiteral("%1 <%2>").arg(entry.name, entry.address));
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 360);
}

QList<int> AddressBookDialog::picked() const {
    QList<int> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) rows.append(i);
    return rows;
}

std::optional<QList<int>> askAddressBook(const AddressBookRequest& request) {
    AddressBookHook h;
    {
        // The hook is copied under the lock and called after it is released, so a hook may itself
        // call setAddressBookHook without deadlocking.
        QMutexLocker lock(&hookMutex);
        h = hook();
    }
    if (h) return h(request);
    AddressBookDialog dialog(request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.picked();
}

}  // namespace platform::redemption

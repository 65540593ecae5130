#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "platform/com/OleDateTime.h"

namespace platform::ui {

class Dialog;

// The framework's texts for a field that fails.
namespace ddx {
inline const QString kInteger = QStringLiteral("Enter an integer.");
inline const QString kPositiveInteger = QStringLiteral("Enter a positive integer.");
inline const QString kNumber = QStringLiteral("Enter a number.");
inline const QString kMaxChars = QStringLiteral("Enter no more than %1 characters.");
inline const QString kIntegerRange = QStringLiteral("Enter an integer between %1 and %2.");
inline const QString kDateTime = QStringLiteral("Enter a date and/or time.");
}  // namespace ddx

// Carries values between a dialog's members and its controls, field by field in the order the
// dialog gives. Saving checks as it goes: the first field that fails shows the framework's
// message (exclamation icon, the program's title), focuses its control, leaves its member as it
// was and ends the exchange (UpdateData returns false).
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate);

    const bool m_bSaveAndValidate;
    Dialog& dialog() const { return m_dialog; }

    void Text(int id, QString& value);
    void Text(int id, std::uint32_t& value);  // "Enter a positive integer."
    void Text(int id, std::int32_t& value);   // "Enter an integer."
    void Text(int id, double& value);         // "Enter a number."
    // After a Text field: on save, a longer value fails with "Enter no more than n characters.";
    // on load it sets the control's limit.
    void MaxChars(int id, const QString& value, int count);
    void MinMaxInt(std::int32_t value, std::int32_t low, std::int32_t high);
    void MinMaxUInt(std::uint32_t value, std::uint32_t low, std::uint32_t high);
    void Check(int id, int& value);
    // A run of radio buttons from the group start id: the index of the checked one, -1 none.
    void Radio(int id, int& value);
    // Load: select the first entry beginning with value (selection unchanged when none);
    // save: the selected entry's text, "" with none.
    void CBString(int id, QString& value);
    void CBStringExact(int id, QString& value);
    void CBIndex(int id, int& value);
    void LBString(int id, QString& value);
    void LBIndex(int id, int& value);
    void DateTime(int id, platform::com::OleDateTime& value);
    // Binds a member pointer to the control of that id.
    template <class T>
    void Control(int id, T*& member) {
        member = qobject_cast<T*>(control(id));
    }

    // Ends the exchange as failed (after the caller showed its message).
    [[noreturn]] void Fail();

    QWidget* control(int id);

private:
    [[noreturn]] void failWith(const QString& text);
    Dialog& m_dialog;
    QWidget* m_last = nullptr;
};

}  // namespace platform::ui

// Windows-1252, the 8-bit text zip entry names and passwords are kept in.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::zip::detail {

// Nothing when a character has no Windows-1252 byte: such a name or password cannot round-trip.
std::optional<QByteArray> toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);

}  // namespace platform::zip::detail

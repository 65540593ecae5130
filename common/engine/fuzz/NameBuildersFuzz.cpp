// Any text as an attachment name, a template value or a token: every name built from it stays
// one plain name inside its folder, and zip entry names stay 7-bit.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "common/engine/TargetNames.h"

namespace {

// An archive name gets ".zip" appended, so it may itself be dots.
void check(const QString& name, bool sevenBit, bool dotsAllowed = false) {
    if (name.contains(QLatin1Char('/'))) std::abort();
    if (!dotsAllowed && (name == QLatin1String(".") || name == QLatin1String(".."))) std::abort();
    for (QChar c : name) {
        if (c.unicode() < 32 || (sevenBit && c.unicode() > 127)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const QString parts[] = {text.left(text.size() / 3), text.mid(text.size() / 3, text.size() / 3),
                             text.mid(2 * (text.size() / 3))};
    RenamingValues values;
    values.fileName = parts[0];
    values.subject = parts[1];
    values.senderName = parts[2];
    const QString folder = QStringLiteral("/nonexistent-fuzz-folder");
    const NameTemplate renaming{
        1, {QStringLiteral("Message Subject"), QStringLiteral("File Name")}, QString()};
    QString name;
    if (BuildNewName(folder, NameTemplate{}, QString(), 0, values, parts[2], name) == NewNameResult::Built)
        check(name, false);
    if (BuildNewName(folder, renaming, QString(), 0, values, parts[2], name) == NewNameResult::Built)
        check(name, false);
    check(BuildZippedEntryName(folder, renaming,
                               parts[0].contains(QLatin1Char('.')) ? QStringLiteral(".x") : QString(), values,
                               parts[2]),
          true);
    const QString zipName = BuildZipName(QStringLiteral("Sender Name"), parts[1], folder, QString(), values);
    check(zipName, true, true);
    return 0;
}

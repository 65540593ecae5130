/*
 * Helpers shared by the dispatch classes: they raise COM errors, read optional arguments, turn
 * property names into tags and wrap objects in variants. Handlers read arguments through them, so
 * a short argument list falls back to defaults.
 */
#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

void raise(com::HRESULT code, const QString& description) {
    throw com::ComError(code, description, QStringLiteral("Redemption"));
}

const Variant& arg(const Args& args, size_t index) {
    // Static because a reference to it is returned and must outlive the call.
    static const Variant omitted = Variant::omitted();
    return index < args.size() ? args[index] : omitted;
}

bool hasArg(const Args& args, size_t index) {
    if (index >= args.size()) return false;
    const Variant& v = args[index];
    return !v.isOmitted() && !v.isEmpty();
}

QString argString(const Args& args, size_t index, const QString& fallback) {
    if (!hasArg(args, index)) return fallback;
    // Null counts as given in hasArg, so it needs its own check here.
    if (arg(args, index).isNull()) return fallback;
    return arg(args, index).toString();
}

std::int32_t argInt(const Args& args, size_t index, std::int32_t fallback) {
    if (!hasArg(args, index)) return fallback;
    return arg(args, index).toI4();
}

Variant textOrEmpty(const std::optional<QString>& value) {
    return value ? Variant::fromString(*value) : Variant();
}

std::optional<std::uint32_t> tagOf(const Variant& name) {
    if (!name.isString()) {
        const auto asInt = name.changeType(com::VarType::I4);
        if (!asInt) return std::nullopt;
        // Tags from 0x80000000 up arrive as negative integers; the cast restores the bits.
        return static_cast<std::uint32_t>(asInt->rawInt());
    }
    const QString text = name.rawString().trimmed();
    const int at = text.lastIndexOf(QLatin1String("/proptag/0x"), -1, Qt::CaseInsensitive);
    QString hex;
    if (at >= 0)
        hex = text.mid(at + 11);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        hex = text.mid(2);
    else
        return std::nullopt;
    bool ok = false;
    // Exactly eight digits are read and later text is ignored; "0xC1A001F", with seven, gives no
    // tag.
    const std::uint32_t tag = hex.left(8).toUInt(&ok, 16);
    if (!ok || hex.size() < 8) return std::nullopt;
    return tag;
}

Variant dispatchOf(std::shared_ptr<com::Dispatch> object) {
    return Variant::fromDispatch(com::DispatchRef(std::move(object)));
}

}  // namespace platform::redemption

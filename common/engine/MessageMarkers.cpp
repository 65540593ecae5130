/*
 * Keeps two named text properties on a mail message: a processing status and a list of roll-back
 * records, one for each processed item. Every access first looks up the property's tag on that
 * message. A record is six bracketed fields, and records are joined by a separator.
 * AppendRollBackData adds to the stored text, ReadRollBackData takes it out and WriteRollBackData
 * puts a list in its place. Only WriteProcStatus saves the message; after the other writes the
 * save is left to the caller.
 */
#include "common/engine/MessageMarkers.h"

#include "common/engine/RdoMail.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

const QString kProcStatusName = QStringLiteral("WOLPProcStatus");
const QString kRollBackName = QStringLiteral("WOLPRollBackData");

// Turns a failed lookup into false, so each caller can choose its own outcome: the readers leave
// their output as it was, the writers report false or simply return.
bool TagOf(const DispatchRef& message, const QString& name, std::int32_t& tag) {
    try {
        tag = NamedPropertyTag(message, name);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

// The order of the six fields is the format, since ParseRollBackRecord tells them apart by
// position alone. An item may give "<In><a.pdf><b.pdf><c1><><No>", where the empty pair keeps the
// place of a missing zip name.
QString RecordOf(const COutlookMailProcessData& item) {
    auto field = [](const QString& value) { return QLatin1Char('<') + value + QLatin1Char('>'); };
    return field(item.targetFolder) + field(item.originalName) + field(item.newName) + field(item.contentId) +
           field(item.zipName) + field(item.zipped == 1 ? QStringLiteral("Yes") : QStringLiteral("No"));
}

}  // namespace

std::int32_t NamedPropertyTag(const DispatchRef& object, const QString& name) {
    Variant id;
    object.invoke(DISPID_MESSAGE_GETIDSFROMNAMES, InvokeKind::Method,
                  {Variant::fromString(QLatin1String(PS_PUBLIC_STRINGS)), Variant::fromString(name)}, id);
    // The lookup gives the property id without a type in its low 16 bits; PT_UNICODE fills them
    // in, so 0x80010000 becomes 0x8001001F, a text property.
    return id.toI4() | PT_UNICODE;
}

void ReadProcStatus(const DispatchRef& message, QString& status) {
    std::int32_t tag = 0;
    if (!TagOf(message, kProcStatusName, tag)) return;
    try {
        Variant value;
        message.invoke(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet, {Variant::fromI4(tag)}, value);
        if (value.isString()) status = value.rawString();
    } catch (const ComError&) {
        // An unreadable marker counts as no marker.
    }
}

bool WriteProcStatus(const DispatchRef& message, const QString& status) {
    std::int32_t tag = 0;
    if (!TagOf(message, kProcStatusName, tag)) return false;
    try {
        message.putProperty(DISPID_MESSAGE_FIELDS, {Variant::fromI4(tag), Variant::fromString(status)});
    } catch (const ComError&) {
        return false;
    }
    try {
        CRdoMail::Save(message);
    } catch (const ComError&) {
        return false;
    }
    return true;
}

void MakeRollBackRecord(QString& records, const COutlookMailProcessData& item) {
    const QString record = RecordOf(item);
    records = records.isEmpty() ? record : records + kRollBackSeparator + record;
}

bool AppendRollBackData(const DispatchRef& message, const QString& records) {
    std::int32_t tag = 0;
    if (!TagOf(message, kRollBackName, tag)) return false;
    QString current;
    try {
        Variant value;
        message.invoke(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet, {Variant::fromI4(tag)}, value);
        if (value.isString()) current = value.rawString();
    } catch (const ComError&) {
        return false;  // never overwrite records that could not be read
    }
    const QString next = current.isEmpty() ? records : current + kRollBackSeparator + records;
    if (next.isEmpty()) return true;
    try {
        message.putProperty(DISPID_MESSAGE_FIELDS, {Variant::fromI4(tag), Variant::fromString(next)});
    } catch (const ComError&) {
        return false;
    }
    return true;
}

void ParseRollBackRecord(const QString& record, ProcessDataList& list) {
    QString fields[5];
    std::int32_t zipped = 0;
    QString rest = record;
    for (int counter = 0; counter < 6; ++counter) {
        const qsizetype open = rest.indexOf(QLatin1Char('<'));
        const qsizetype close = rest.indexOf(QLatin1Char('>'));
        // With no brackets left both positions are -1, and a missing ">" gives -1 as well, so a
        // short or empty record ends here. The item is built only after all six fields, so nothing
        // half-read reaches the list.
        if (open >= close) return;
        const QString value = rest.mid(open + 1, close - open - 1);
        if (counter < 5)
            fields[counter] = value;
        else
            zipped = value == QLatin1String("Yes") ? 1 : 0;
        rest = rest.mid(close + 1);
    }
    auto item = std::make_unique<COutlookMailProcessData>();
    item->targetFolder = fields[0];
    item->originalName = fields[1];
    item->newName = fields[2];
    item->contentId = fields[3];
    item->zipName = fields[4];
    item->zipped = zipped;
    list.push_back(std::move(item));
}

// Takes the records out: the text is read, the property emptied on the message and the list filled
// from the copy. New items go behind those already in the list.
void ReadRollBackData(const DispatchRef& message, ProcessDataList& list) {
    std::int32_t tag = 0;
    if (!TagOf(message, kRollBackName, tag)) return;
    QString text;
    try {
        Variant value;
        message.invoke(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet, {Variant::fromI4(tag)}, value);
        if (value.isString()) text = value.rawString();
    } catch (const ComError&) {
        text.clear();
    }
    try {
        message.putProperty(DISPID_MESSAGE_FIELDS, {Variant::fromI4(tag), Variant::fromString(QString())});
    } catch (const ComError&) {
        // The caller's next save decides; a failed clear leaves the records where they were.
    }
    if (text.isEmpty()) return;
    qsizetype at;
    // With three records the loop handles two and leaves the third, which has no separator after
    // it, to the call below. Each piece is parsed alone, so one that is cut short is dropped
    // without losing the others.
    while ((at = text.indexOf(kRollBackSeparator)) >= 0) {
        ParseRollBackRecord(text.left(at), list);
        text = text.mid(at + kRollBackSeparator.size());
    }
    ParseRollBackRecord(text, list);
}

// Replaces the stored text, where AppendRollBackData would add to it. An empty list writes
// nothing, so whatever the property holds then stays. The list's items must not be null.
void WriteRollBackData(const ProcessDataList& list, const DispatchRef& message) {
    std::int32_t tag = 0;
    if (!TagOf(message, kRollBackName, tag)) return;
    QString records;
    for (const auto& item : list) MakeRollBackRecord(records, *item);
    if (records.isEmpty()) return;
    try {
        message.putProperty(DISPID_MESSAGE_FIELDS, {Variant::fromI4(tag), Variant::fromString(records)});
    } catch (const ComError&) {
        // Nothing to report to: the restore that called this keeps its own list.
    }
}

// Writes the item and parses it again with the same functions that store and read records, so the
// answer follows a change in the format.
bool RollBackRecordRoundTrips(const COutlookMailProcessData& item) {
    // Brackets inside a value are not escaped, so the parser may cut at them.
    for (const QString* v :
         {&item.targetFolder, &item.originalName, &item.newName, &item.contentId, &item.zipName})
        if (v->contains(QLatin1Char('<')) || v->contains(QLatin1Char('>'))) return false;
    QString record;
    MakeRollBackRecord(record, item);
    // The separator splits the stored list before any record is parsed (a value of "orb" makes
    // one).
    if (record.contains(kRollBackSeparator)) return false;
    ProcessDataList parsed;
    ParseRollBackRecord(record, parsed);
    if (parsed.size() != 1) return false;
    const COutlookMailProcessData& back = *parsed.front();
    // The flag is compared as it is stored: 2 is written as No, comes back as 0 and counts as
    // equal.
    return back.targetFolder == item.targetFolder && back.originalName == item.originalName &&
           back.newName == item.newName && back.contentId == item.contentId && back.zipName == item.zipName &&
           back.zipped == (item.zipped == 1 ? 1 : 0);
}

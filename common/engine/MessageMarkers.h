// What the engine keeps in a processed message: its processing state in the named property
// WOLPProcStatus and, in WOLPRollBackData, one record per attachment it removed without leaving
// a link or description text, so a restore can put it back. Every call into the message is
// guarded: a failure counts as not found or not done, and nothing is reported.
#pragma once

#include <QString>

#include "common/engine/OutlookMailProcessData.h"
#include "platform/com/Dispatch.h"

inline const QString kProcessedFlagSuccess = QStringLiteral("Processed Flag Sucsess");
inline const QString kProcessedRollBack = QStringLiteral("Processed Role Back");
inline const QString kRollBackSeparator = QStringLiteral("<orb>");

// Leaves `status` as it was when the property cannot be read or holds no text.
void ReadProcStatus(const platform::com::DispatchRef& message, QString& status);
// Writes the status and saves the message. True when both the write and the save went through.
bool WriteProcStatus(const platform::com::DispatchRef& message, const QString& status);

// Appends the item's record to `records` ("<orb>" between records). Touches no message.
void MakeRollBackRecord(QString& records, const COutlookMailProcessData& item);
// Adds `records` to the end of the message's rollback data, without saving. True when the new
// value was written (or there was nothing to write).
bool AppendRollBackData(const platform::com::DispatchRef& message, const QString& records);
// Reads the rollback data into `list` and clears the property in the message (unsaved).
void ReadRollBackData(const platform::com::DispatchRef& message, ProcessDataList& list);
// Parses one record; appends an item when it holds six bracketed fields.
void ParseRollBackRecord(const QString& record, ProcessDataList& list);
// Replaces the rollback data with the records of `list`; an empty list writes nothing.
void WriteRollBackData(const ProcessDataList& list, const platform::com::DispatchRef& message);

// A record is only relied on when it reads back as the same values: a value holding "<", ">"
// or the separator would be cut apart by the parser.
bool RollBackRecordRoundTrips(const COutlookMailProcessData& item);

// The tag of a PS_PUBLIC_STRINGS text property of the message or store (low five bits set);
// raises when the object cannot give one.
std::int32_t NamedPropertyTag(const platform::com::DispatchRef& object, const QString& name);

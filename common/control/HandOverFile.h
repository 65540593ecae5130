// The hand-over file TavrinRuleIDs.txt in the user's private temporary folder, by which the
// main window program tells the run-now program what to run or restore, and the rule-deleted
// notice sent to the scheduler. Writer and reader of both layouts live here, so the layouts
// have one home. The file carries no tag: the run-now program's mode says which layout it
// holds. Little-endian; strings are UTF-16 with a terminating zero.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

#include "platform/win/WinTypes.h"

// The run layout's 20-byte header, followed in the file by `ruleCount` 32-bit rule ids. The
// defaults are the values a reader keeps when the file does not supply them.
struct ST_RUN_OPTIONS {
    std::int32_t ownerWindow = 0;      // the Run Now dialog's window handle
    std::int32_t messageScope = 0;     // a MESSAGE_SCOPE_ code
    std::int32_t ignoreProcessed = 1;  // 1: skip messages processed earlier
    std::int32_t skipRollback = 0;     // 1: skip messages a restore rolled back
    std::int32_t ruleCount = 0;
};

// The restore layout's 12-byte header, followed in the file by `folderCount` folder entries.
struct ST_RESTORE_HANDOVER_HEADER {
    std::int32_t restoreKind = 0;  // RESTORE_DELETED_ATTACHMENTS or RESTORE_FROM_SHORTCUTS
    std::int32_t ownerWindow = 0;  // the Tools page's window handle
    std::int32_t folderCount = 0;
};

// One folder entry of the restore layout: three lengths (characters with the zero), then the
// three strings.
struct ST_HANDOVER_FOLDER {
    QString storeEntryId;
    QString folderEntryId;
    QString folderPath;  // store name and folder names joined with "\"
};

// The WM_COPYDATA notice of a deleted rule: the rule id and 16 zero bytes (dwData 0).
struct ST_RULE_ID_NOTICE {
    static constexpr int kSize = 20;
    std::int32_t ruleId = 0;

    QByteArray toBytes() const;
    // Reads the rule id, the only field a receiver looks at; false when fewer than 4 bytes came.
    static bool fromBytes(const void* data, platform::win::DWORD size, ST_RULE_ID_NOTICE& notice);
};

// The temporary folder followed by "TavrinRuleIDs.txt"; empty when there is no temporary folder.
QString GetHandOverFilePath();

// Writes the run layout anew: the header with its rule count set to the number of ids, then
// the ids in order. False when there is no temporary folder or the file cannot be written.
bool WriteRunHandOverFile(const ST_RUN_OPTIONS& options, const QList<std::int32_t>& ruleIds);
// Writes the restore layout anew: the header with its folder count set to the number of
// folders, then each folder with both entry identifiers stripped of trailing blanks.
bool WriteRestoreHandOverFile(const ST_RESTORE_HANDOVER_HEADER& header,
                              const QList<ST_HANDOVER_FOLDER>& folders);

// The layouts' bytes, as written.
QByteArray BuildRunHandOver(const ST_RUN_OPTIONS& options, const QList<std::int32_t>& ruleIds);
QByteArray BuildRestoreHandOver(const ST_RESTORE_HANDOVER_HEADER& header,
                                const QList<ST_HANDOVER_FOLDER>& folders);

// Parsing never reads past the bytes, and never trusts a count or length: header fields the
// bytes do not supply keep the values they had; a count of 0 or below reads no entries; the
// entry in which the bytes end is still listed with zero ids and empty texts for what is
// missing, and nothing follows it. A negative length ends the read too; an oversized one takes
// the bytes that remain. Texts end at their first zero; entry identifiers lose trailing blanks.
void ParseRunHandOver(const QByteArray& bytes, ST_RUN_OPTIONS& options, QList<std::int32_t>& ruleIds);
void ParseRestoreHandOver(const QByteArray& bytes, ST_RESTORE_HANDOVER_HEADER& header,
                          QList<ST_HANDOVER_FOLDER>& folders);

// Reads the file once in its layout and deletes it. False (nothing read, nothing deleted) when
// there is no temporary folder or the file cannot be opened.
bool ReadRunHandOverFile(ST_RUN_OPTIONS& options, QList<std::int32_t>& ruleIds);
bool ReadRestoreHandOverFile(ST_RESTORE_HANDOVER_HEADER& header, QList<ST_HANDOVER_FOLDER>& folders);

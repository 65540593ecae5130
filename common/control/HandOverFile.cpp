/*
 * Turns run and restore requests into bytes, keeps them in one temporary file and turns them back.
 * The Build functions fix the field order that the Parse functions must mirror; the Write and Read
 * functions only add the file step through writeFile and readFile. Both layouts share one path, so
 * a later write of either kind replaces what was waiting. Reading removes the file, so each
 * request is meant to be taken once.
 */
#include "common/control/HandOverFile.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

#include "platform/win/BinaryRecord.h"
#include "platform/win/Folders.h"

using platform::win::BinaryReader;
using platform::win::BinaryWriter;

namespace {

QString trimTrailingBlanks(QString s) {
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace()) --end;
    s.truncate(end);
    return s;
}

// One 32-bit field: replaced only when the bytes hold all of it.
bool readField(BinaryReader& r, std::int32_t& field) {
    std::int32_t v = 0;
    if (!r.readI32(v)) return false;
    field = v;
    return true;
}

// A text of `length` characters with its zero. False when the bytes ended inside it or the
// length cannot be trusted; `text` then holds what was there.
bool readText(BinaryReader& r, std::int32_t length, QString& text) {
    text.clear();
    // A length of 0 stands for no characters at all, not even the zero, so nothing is consumed.
    if (length == 0) return true;
    if (length < 0) return false;
    // Doubled in 64 bits, since a length near the 32-bit limit would overflow.
    const qint64 wanted = 2 * qint64(length);
    // Rounded down to whole characters: with length 4 and 5 bytes left, wanted is 8 and available
    // 4, so two characters are read and the result is false.
    const qint64 available = std::min(wanted, r.remaining() & ~qint64(1));
    QString raw;
    if (available > 0) r.readString(std::int32_t(available / 2), raw);
    text = raw;
    // Uses up a leftover odd byte, so that the reader stands at the end after a text cut short.
    if (available < wanted) r.skip(r.remaining());
    return available == wanted;
}

bool writeFile(const QByteArray& bytes) {
    const QString path = GetHandOverFilePath();
    if (path.isEmpty()) return false;
    // Written beside and renamed into place, so a reader never meets half a file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // A short write is given up before the renaming, so an earlier hand-over file stays as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool readFile(QByteArray& bytes) {
    const QString path = GetHandOverFilePath();
    if (path.isEmpty()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // An empty file still counts as read: the parsers then leave the header fields at the caller's
    // values and list nothing unless the caller's count was above 0.
    bytes = f.readAll();
    f.close();
    f.remove();
    return true;
}

}  // namespace

QByteArray ST_RULE_ID_NOTICE::toBytes() const {
    BinaryWriter w;
    w.writeI32(ruleId);
    w.writeBytes(QByteArray(16, '\0'));
    return w.take();
}

bool ST_RULE_ID_NOTICE::fromBytes(const void* data, platform::win::DWORD size, ST_RULE_ID_NOTICE& notice) {
    if (data == nullptr || size < 4) return false;
    // Copies just the rule id; the zero bytes behind it are ignored, and the incoming pointer
    // needs no alignment.
    const QByteArray bytes(static_cast<const char*>(data), 4);
    BinaryReader r(bytes);
    return r.readI32(notice.ruleId);
}

QString GetHandOverFilePath() {
    const QString tmp = platform::win::GetTempPath();
    return tmp.isEmpty() ? QString() : tmp + QStringLiteral("TavrinRuleIDs.txt");
}

QByteArray BuildRunHandOver(const ST_RUN_OPTIONS& options, const QList<std::int32_t>& ruleIds) {
    BinaryWriter w;
    w.writeI32(options.ownerWindow);
    w.writeI32(options.messageScope);
    w.writeI32(options.ignoreProcessed);
    w.writeI32(options.skipRollback);
    w.writeI32(std::int32_t(ruleIds.size()));
    for (std::int32_t id : ruleIds) w.writeI32(id);
    return w.take();
}

QByteArray BuildRestoreHandOver(const ST_RESTORE_HANDOVER_HEADER& header,
                                const QList<ST_HANDOVER_FOLDER>& folders) {
    BinaryWriter w;
    w.writeI32(header.restoreKind);
    w.writeI32(header.ownerWindow);
    w.writeI32(std::int32_t(folders.size()));
    for (const ST_HANDOVER_FOLDER& f : folders) {
        // Trimmed before the lengths are taken, because the reader finds the next string only by
        // these lengths.
        const QString store = trimTrailingBlanks(f.storeEntryId);
        const QString folder = trimTrailingBlanks(f.folderEntryId);
        w.writeI32(BinaryWriter::lengthWithZero(store));
        w.writeI32(BinaryWriter::lengthWithZero(folder));
        w.writeI32(BinaryWriter::lengthWithZero(f.folderPath));
        w.writeString(store);
        w.writeString(folder);
        w.writeString(f.folderPath);
    }
    return w.take();
}

bool WriteRunHandOverFile(const ST_RUN_OPTIONS& options, const QList<std::int32_t>& ruleIds) {
    return writeFile(BuildRunHandOver(options, ruleIds));
}

bool WriteRestoreHandOverFile(const ST_RESTORE_HANDOVER_HEADER& header,
                              const QList<ST_HANDOVER_FOLDER>& folders) {
    return writeFile(BuildRestoreHandOver(header, folders));
}

void ParseRunHandOver(const QByteArray& bytes, ST_RUN_OPTIONS& options, QList<std::int32_t>& ruleIds) {
    BinaryReader r(bytes);
    readField(r, options.ownerWindow);
    readField(r, options.messageScope);
    readField(r, options.ignoreProcessed);
    readField(r, options.skipRollback);
    readField(r, options.ruleCount);
    // A large count costs nothing by itself: with a count of 1000 and bytes for two ids, the list
    // gains those two and one 0, then the loop ends. ruleCount stays 1000, so the list's size is
    // the number to go by. Ids are appended to what the caller's list already held.
    for (std::int32_t i = 0; i < options.ruleCount; ++i) {
        std::int32_t id = 0;
        const bool complete = r.readI32(id);
        ruleIds.append(id);
        if (!complete) break;
    }
}

void ParseRestoreHandOver(const QByteArray& bytes, ST_RESTORE_HANDOVER_HEADER& header,
                          QList<ST_HANDOVER_FOLDER>& folders) {
    BinaryReader r(bytes);
    readField(r, header.restoreKind);
    readField(r, header.ownerWindow);
    readField(r, header.folderCount);
    for (std::int32_t i = 0; i < header.folderCount; ++i) {
        std::int32_t lengths[3] = {0, 0, 0};
        bool complete = true;
        // The three lengths stand together before the first text. Once one is missing, the &&
        // skips the later reads, no text is read, and the entry is listed with three empty texts.
        for (std::int32_t& l : lengths) complete = complete && r.readI32(l);
        QString texts[3];
        for (int t = 0; t < 3 && complete; ++t) complete = readText(r, lengths[t], texts[t]);
        folders.append(
            ST_HANDOVER_FOLDER{trimTrailingBlanks(texts[0]), trimTrailingBlanks(texts[1]), texts[2]});
        if (!complete) break;
    }
}

bool ReadRunHandOverFile(ST_RUN_OPTIONS& options, QList<std::int32_t>& ruleIds) {
    QByteArray bytes;
    if (!readFile(bytes)) return false;
    ParseRunHandOver(bytes, options, ruleIds);
    return true;
}

bool ReadRestoreHandOverFile(ST_RESTORE_HANDOVER_HEADER& header, QList<ST_HANDOVER_FOLDER>& folders) {
    QByteArray bytes;
    if (!readFile(bytes)) return false;
    ParseRestoreHandOver(bytes, header, folders);
    return true;
}

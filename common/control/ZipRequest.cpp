/*
 * Turns the two zip requests into byte records and back by walking their text fields in one fixed
 * order. The writer and the reader of a request list the same fields in the same order, and that
 * order is the record's layout, so both lists must change together. Each function fills a local
 * first and hands it to the caller only after the last field has succeeded.
 */
#include "common/control/ZipRequest.h"

#include "platform/win/BinaryRecord.h"

using platform::win::BinaryReader;
using platform::win::BinaryWriter;

bool WriteZipAddRequest(const ST_ZIP_ADD_REQUEST& r, QByteArray& out) {
    BinaryWriter w;
    for (const QString* f : {&r.szTargetFolder, &r.szZipName, &r.szSourceFile, &r.szEntryName, &r.szPassword,
                             &r.szZipToken, &r.szNumberFormat})
        if (!w.writeFixedString(*f, ST_ZIP_ADD_REQUEST::kFieldChars)) return false;
    out = w.take();
    return true;
}

bool WriteZipExtractRequest(const ST_ZIP_EXTRACT_REQUEST& r, QByteArray& out) {
    BinaryWriter w;
    for (const QString* f : {&r.szTargetFolder, &r.szZipPath, &r.szEntryName})
        if (!w.writeFixedString(*f, ST_ZIP_EXTRACT_REQUEST::kFieldChars)) return false;
    out = w.take();
    return true;
}

bool ReadZipAddRequest(const QByteArray& data, ST_ZIP_ADD_REQUEST& request) {
    if (data.size() < ST_ZIP_ADD_REQUEST::kSize) return false;
    BinaryReader in(data);
    ST_ZIP_ADD_REQUEST r;
    for (QString* f : {&r.szTargetFolder, &r.szZipName, &r.szSourceFile, &r.szEntryName, &r.szPassword,
                       &r.szZipToken, &r.szNumberFormat})
        if (!in.readFixedString(ST_ZIP_ADD_REQUEST::kFieldChars, *f)) return false;
    // Assigned only here, so a record that fails in a later field leaves the caller's request as
    // it was.
    request = r;
    return true;
}

bool ReadZipExtractRequest(const QByteArray& data, ST_ZIP_EXTRACT_REQUEST& request) {
    if (data.size() < ST_ZIP_EXTRACT_REQUEST::kSize) return false;
    BinaryReader in(data);
    ST_ZIP_EXTRACT_REQUEST r;
    for (QString* f : {&r.szTargetFolder, &r.szZipPath, &r.szEntryName})
        if (!in.readFixedString(ST_ZIP_EXTRACT_REQUEST::kFieldChars, *f)) return false;
    request = r;
    return true;
}

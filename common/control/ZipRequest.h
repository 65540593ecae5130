// The two requests the zip archiver serves over WM_COPYDATA, defined once for the clients that
// write them and the archiver that reads them: fixed-width UTF-16 records, little-endian, each
// field its text and a terminating zero within its width.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// dwData of the COPYDATASTRUCT.
inline constexpr std::uint32_t ZIP_REQUEST_ADD = 0;
inline constexpr std::uint32_t ZIP_REQUEST_EXTRACT = 1;

// The reply of an add under the entry name as sent; a numbered add replies its number n >= 1,
// a refused or failed request 0.
inline constexpr std::int32_t ZIP_REPLY_ADDED_AS_GIVEN = 2050;

struct ST_ZIP_ADD_REQUEST {
    static constexpr int kFieldChars = 255;
    static constexpr int kSize = 7 * kFieldChars * 2;  // 3,570 bytes

    QString szTargetFolder;  // folder that holds (or will hold) the archive
    QString szZipName;       // archive name without ".zip"; empty: named after the entry
    QString szSourceFile;    // the file whose content becomes the entry
    QString szEntryName;     // name of the entry inside the archive
    QString szPassword;      // empty: no encryption
    QString szZipToken;      // carried, never used by the archiver
    QString szNumberFormat;  // printf-style counter for a taken name; empty means "%02d"
};

struct ST_ZIP_EXTRACT_REQUEST {
    static constexpr int kFieldChars = 260;
    static constexpr int kSize = 3 * kFieldChars * 2;  // 1,560 bytes

    QString szTargetFolder;  // folder to extract into
    QString szZipPath;       // full path of the archive
    QString szEntryName;     // name of the entry, letter case included
};

// The record's bytes; false (out untouched) when a text and its zero do not fit the field.
bool WriteZipAddRequest(const ST_ZIP_ADD_REQUEST& request, QByteArray& out);
bool WriteZipExtractRequest(const ST_ZIP_EXTRACT_REQUEST& request, QByteArray& out);

// False when the data is shorter than the record or a field has no zero within its width.
// Bytes beyond the record are ignored.
bool ReadZipAddRequest(const QByteArray& data, ST_ZIP_ADD_REQUEST& request);
bool ReadZipExtractRequest(const QByteArray& data, ST_ZIP_EXTRACT_REQUEST& request);

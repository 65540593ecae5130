// The add request the engine sends to the zip archiver: seven fixed-width UTF-16 fields, each
// ending with its zero within its width, 3,570 bytes in all, carried by WM_COPYDATA.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

constexpr std::uint32_t ZIP_REQUEST_ADD = 0;
constexpr std::intptr_t ZIP_REPLY_ADDED_AS_GIVEN = 2050;
constexpr int kZipAddFieldWidth = 255;
constexpr int kZipAddRequestSize = 7 * kZipAddFieldWidth * 2;

// The caption of the archiver's window.
inline const QString kZipArchiverCaption = QStringLiteral("Tavrin Zip Compression");

struct ST_ZIP_ADD_REQUEST {
    QString szTargetFolder;  // the folder that holds the archive
    QString szZipName;       // the archive's name without ".zip"; empty: named after the entry
    QString szSourceFile;    // the copy to add
    QString szEntryName;
    QString szPassword;      // empty for none
    QString szZipToken;      // carried; the archiver does not use it
    QString szNumberFormat;  // for a duplicate entry name; empty counts as "%02d"

    // The record's bytes. False (and `bytes` untouched) when a text does not fit its field
    // with its zero, or holds a zero itself: a value is never cut, since a cut path would name
    // another file.
    bool Serialize(QByteArray& bytes) const;
};

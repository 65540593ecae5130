// The two archive routines the archiver extends: an add that keeps the scrambled password in
// the entry comment, and an extraction that takes the password from there.
#pragma once

#include <QString>

namespace platform::zip {
class ZipArchive;
}

class ZipArchiveAccess {
public:
    explicit ZipArchiveAccess(platform::zip::ZipArchive& archive) : m_archive(archive) {}

    // The archive password must already be set to `password`, which encrypts the entry. False
    // when the buffer size is 0 or the archive refuses the add.
    bool AddFile(const QString& sourceFile, const QString& entryName, int level, int bufferSize,
                 const QString& password);
    // Extracts under the stored name, folders kept, with the password the comment holds.
    bool ExtractEntry(int index, const QString& targetFolder, int bufferSize);

private:
    platform::zip::ZipArchive& m_archive;
};

// Zip archives on zlib: open or create an archive, find an entry by name with or without regard
// to case, append a file as a deflated entry (traditional PKWARE encryption when a password is
// set, a raw-byte comment, time and attributes from the source file) and extract an entry under
// its stored name with its CRC checked. Entry names and passwords are 8-bit Windows-1252 text.
//
// An add costs in proportion to the entry, not the archive: the entry is appended in place.
// Before anything of the old archive is overwritten, a copy of its central directory is put at
// the end of the file, so at every moment the last complete directory in the file describes
// either the old archive or the new one; a failed or killed add never loses an entry, and the
// next open finds the newest complete directory. Large entries are deflated on several cores.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <stdexcept>

namespace platform::zip {

// Raised where an archive cannot be opened, created or completed.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipEntryInfo {
    QString name;        // as stored; "/" or "\" separate folders
    QByteArray comment;  // raw bytes, as stored
    bool directory = false;
    bool encrypted = false;
    QDateTime modified;  // local time, as the entry keeps it (two-second steps)
    quint32 crc32 = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
};

class ZipArchive {
public:
    // Opens an existing archive for reading and writing. Raises ZipError when the file cannot be
    // opened so, is a symbolic link, or holds no readable zip directory (also a zip64 or
    // multi-disk one).
    static std::unique_ptr<ZipArchive> open(const QString& path);
    // Creates a new, empty archive. Raises ZipError when a file of that name exists (it is never
    // replaced) or the file cannot be created.
    static std::unique_ptr<ZipArchive> create(const QString& path);

    // An add that was not completed by close() is rolled back.
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Password for the entries added or read afterwards, empty for none; it is applied as
    // Windows-1252 text. False (and no password) when a character has no Windows-1252 byte.
    bool setPassword(const QString& password);
    // Whether setPassword takes this password: every character has a Windows-1252 byte.
    static bool isValidPassword(const QString& password);

    int entryCount() const;
    const ZipEntryInfo& entry(int index) const;  // index in 0 .. entryCount()-1
    // Index of the first entry whose whole name matches, or -1.
    int findEntry(const QString& name, Qt::CaseSensitivity cs) const;

    // Appends the file at sourcePath (a folder gives a folder entry without data) as entryName,
    // deflated at `level` (-1: zlib's default), read in blocks of blockSize bytes. False, with the
    // archive as it was, when: blockSize is not positive; the name is empty, not Windows-1252, too
    // long, absolute, has a drive or a ".." part; the comment is too long; another add is still
    // open; the source cannot be read; the archive would pass the zip format's limits; a write
    // fails. The entry becomes part of the archive with close().
    bool addFile(const QString& sourcePath, const QString& entryName, const QByteArray& comment,
                 int level = -1, qint64 blockSize = 65536);

    // Writes entry `index` to targetFolder + "/" + its stored name, creating missing folders and
    // replacing a file of that name only once the data is complete and checked. False when the
    // name would leave the target folder or pass through a link (see confinedPath), the entry is encrypted
    // and the password is missing or wrong, its method is neither stored nor deflate, the data or its CRC is
    // damaged, or a write fails.
    bool extractEntry(int index, const QString& targetFolder, qint64 blockSize = 65536);

    // Completes an open add: writes the new central directory and cuts the file after it; the
    // archive stays open for the next add. Raises ZipError when that fails; the old archive is
    // put back first.
    void commit();
    // commit(), then closes the file. Raises ZipError when either fails.
    void close();

private:
    struct Impl;
    explicit ZipArchive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// True for a relative entry name without a drive and without a ".." part.
bool isSafeEntryName(const QString& name);
// root + "/" + relative, cleaned; empty when relative is not a safe entry name, the result
// would not lie inside root, or a symbolic link (dangling or not) stands at any level below
// root, the result's own place included. Every path the archiver writes goes through it.
QString confinedPath(const QString& root, const QString& relative);

}  // namespace platform::zip

/*
 * Ties each zip entry to its own password by way of the entry comment. Adding scrambles the
 * password into the comment, and extracting decodes it and sets it on the archive before
 * unpacking. An empty comment means no password, so entries with different passwords can share one
 * archive.
 */
#include "ZipCompression/ZipArchiveAccess.h"

#include "common/control/PasswordScrambler.h"
#include "platform/zip/ZipArchive.h"

bool ZipArchiveAccess::AddFile(const QString& sourceFile, const QString& entryName, int level, int bufferSize,
                               const QString& password) {
    if (bufferSize <= 0) return false;
    const QByteArray comment = password.isEmpty() ? QByteArray() : PasswordScrambler().Encode(password);
    return m_archive.addFile(sourceFile, entryName, comment, level, bufferSize);
}

bool ZipArchiveAccess::ExtractEntry(int index, const QString& targetFolder, int bufferSize) {
    if (index < 0 || index >= m_archive.entryCount() || bufferSize <= 0) return false;
    const QByteArray comment = m_archive.entry(index).comment;
    if (!m_archive.setPassword(comment.isEmpty() ? QString() : PasswordScrambler().Decode(comment)))
        return false;
    return m_archive.extractEntry(index, targetFolder, bufferSize);
}

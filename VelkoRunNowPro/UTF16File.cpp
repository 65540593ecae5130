/*
 * Encodes report texts as UTF-16 bytes for a save file that replaces its target on commit; the
 * first failed write is remembered and decides how Close ends.
 */
#include "VelkoRunNowPro/UTF16File.h"

#include <QtEndian>

bool CUTF16File::Open(const QString& path) {
    m_failed = false;
    m_error.clear();
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly)) return true;
    m_error = m_file.errorString();
    return false;
}

bool CUTF16File::WriteString(const QString& text) {
    if (!m_file.isOpen() || m_failed) return false;
    QByteArray bytes;
    // Two bytes per code unit plus two for the mark: "AB" as the first text gives 6 bytes.
    bytes.reserve((text.size() + 1) * 2);
    if (m_file.pos() == 0) bytes.append("\xFF\xFE", 2);
    for (QChar c : text) {
        const char16_t unit = qToLittleEndian(c.unicode());
        bytes.append(reinterpret_cast<const char*>(&unit), 2);
    }
    if (m_file.write(bytes) == bytes.size()) return true;
    // Stays set until the next Open, so later writes return early and the first error text is
    // kept.
    m_failed = true;
    m_error = m_file.errorString();
    m_file.cancelWriting();
    return false;
}

bool CUTF16File::Close() {
    if (!m_file.isOpen()) return false;
    if (m_failed) {
        m_file.commit();  // discards what was written: the writing was cancelled
        return false;
    }
    if (m_file.commit()) return true;
    m_error = m_file.errorString();
    return false;
}

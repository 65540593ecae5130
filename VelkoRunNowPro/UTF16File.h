// A UTF-16 little-endian text file for the HTML reports: the byte-order mark FF FE before the
// first text, then each text's code units as they are (a line feed stays one U+000A, never
// CR LF). The file is written beside its path and renamed into place only by Close, so a report
// that fails half-way leaves an older file of that name as it was.
#pragma once

#include <QSaveFile>
#include <QString>

class CUTF16File {
public:
    CUTF16File() = default;
    // Leaving without Close discards what was written.
    ~CUTF16File() = default;
    CUTF16File(const CUTF16File&) = delete;
    CUTF16File& operator=(const CUTF16File&) = delete;

    // Opens a new file to take the place of `path`; false with errorString() on failure.
    bool Open(const QString& path);
    // Writes the text (the byte-order mark first when nothing was written yet).
    bool WriteString(const QString& text);
    // Puts the written file in place of `path`; false, and nothing replaced, on any failure
    // since Open.
    bool Close();
    // Why the last Open, WriteString or Close failed.
    QString errorString() const { return m_error; }

private:
    QSaveFile m_file;
    bool m_failed = false;
    QString m_error;
};

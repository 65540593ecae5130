// Scrambles an archive password into the entry comment and back, so that each entry carries
// its own password and restores never ask for one. This hides the password from a casual look
// only; it is no protection against anyone who has this program. The table and the key are a
// stored format: archives written with one choice cannot be extracted with another.
#pragma once

#include <QByteArray>
#include <QString>

class PasswordScrambler {
public:
    PasswordScrambler();

    // Each UTF-16 unit contributes its low byte; codes above 126 and codes without a table
    // entry are dropped. The result is raw bytes, kept as the comment exactly.
    QByteArray Encode(const QString& text) const;
    QString Decode(const QByteArray& text) const;

    // Whether the password comes back whole from its comment; the archiver locks no entry with
    // any other, and the rule windows accept no other.
    static bool KeepsPassword(const QString& password);

private:
    QByteArray KeyStep(QByteArray text) const;

    unsigned char m_table[127];
};

// The text rules of the message header reading, apart from the mail objects they are read
// from, so that any header text can be put to them.
#pragma once

#include <QString>

// The text between the first "<" and the first ">" after it; false (and `inner` untouched) when
// there is no such pair.
bool TextBetweenAngles(const QString& text, QString& inner);

// The sender address named by the "From:" header of an Internet header block: only a header
// that starts a line counts (the first line included), its continuation lines are unfolded,
// and the block ends at its first empty line. The address in angle brackets, else the whole
// value, trimmed and lower-cased; empty when the block has no such header or it names nothing.
QString SenderAddressFromTransportHeaders(const QString& headers);

// The message's own sender address, used when the header block names no sender: upper-cased,
// or, when it holds an address in angle brackets, that address lower-cased.
QString SenderAddressFromMessageAddress(const QString& address);

// The first name of a display-To list ("A; B; C" gives "A"); a list that begins with ";" stays
// whole. Trimmed.
QString FirstDisplayToName(const QString& displayTo);

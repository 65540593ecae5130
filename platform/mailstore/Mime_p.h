// GMime helpers of the mail store; the only place besides the store's own sources that sees GMime.
#pragma once

#include <gmime/gmime.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "platform/mailstore/MimeNode.h"

namespace platform::mailstore::mime {

void ensureInitialised();  // g_mime_init once per process

// Parses a message; null when the bytes hold none. The caller owns the reference.
GMimeMessage* parseMessage(const QByteArray& bytes);
QByteArray serialize(GMimeObject* object);
// The decoded body of a leaf part, or the serialised message of a message/rfc822 part. Base64 is
// decoded as tolerant readers do (missing padding, stray characters); `whole` becomes false when
// the encoded text holds bits no decoder can turn into bytes (a lone last character).
QByteArray content(GMimeObject* object, bool* whole = nullptr);
MimeNode describe(GMimeObject* object);
QString text(const char* utf8);
QDateTime toDateTime(GDateTime* value);  // local time; takes no ownership

// Text fit to stand in a header parameter: control characters (C0, DEL, C1) and the
// bidirectional embedding, override and isolate characters removed, so a name can neither start
// a header line of its own nor show itself reversed.
QString headerSafe(const QString& text);

// A new leaf part of the type that a file name suggests (never message/* or multipart/*, which
// cannot carry an encoded body), with the bytes base64-encoded.
GMimePart* newFilePart(const QString& fileName, const QByteArray& bytes);
void setPartBytes(GMimePart* part, const QByteArray& bytes, GMimeContentEncoding encoding);

}  // namespace platform::mailstore::mime

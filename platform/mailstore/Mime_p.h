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
// The decoded body of a leaf part, or the serialised message of a message/rfc822 part.
QByteArray content(GMimeObject* object);
MimeNode describe(GMimeObject* object);
QString text(const char* utf8);
QDateTime toDateTime(GDateTime* value);  // local time; takes no ownership

// A new leaf part of the type that a file name suggests, with the bytes base64-encoded.
GMimePart* newFilePart(const QString& fileName, const QByteArray& bytes);
void setPartBytes(GMimePart* part, const QByteArray& bytes, GMimeContentEncoding encoding);

}  // namespace platform::mailstore::mime

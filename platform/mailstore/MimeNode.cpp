/*
 * Decides from plain node descriptions, without touching GMime, which nodes are attachments and
 * how each is attached.
 */
#include "platform/mailstore/MimeNode.h"

namespace platform::mailstore {

bool isAttachment(const MimeNode& node) {
    // Tested first, so a container stays a container even if it carries a file name.
    if (node.multipart) return false;
    if (node.embeddedMessage) return true;
    if (!node.fileName.isEmpty() || node.disposition == QLatin1String("attachment")) return true;
    if (node.contentId.isEmpty()) return false;
    const bool bodyText =
        node.contentType == QLatin1String("text/plain") || node.contentType == QLatin1String("text/html");
    return !bodyText || node.referencedByRelatedRoot;
}

int attachMethod(const MimeNode& node, bool recordedAsLink) {
    // The record outranks the node's form: an embedded message recorded as a link is still
    // ByReferenceOnly.
    if (recordedAsLink) return ByReferenceOnly;
    if (node.embeddedMessage) return EmbeddedMessage;
    return ByValue;
}

QString bareContentId(const QString& contentId) {
    QString id = contentId.trimmed();
    if (id.startsWith(QLatin1Char('<'))) id.remove(0, 1);
    if (id.endsWith(QLatin1Char('>'))) id.chop(1);
    return id.trimmed();
}

}  // namespace platform::mailstore

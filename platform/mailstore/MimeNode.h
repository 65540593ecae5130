#pragma once

#include <QString>

namespace platform::mailstore {

// One MIME node as the store describes it to its users: the message/part and signed wrappers
// are flattened by the store, so policy works on these plain descriptions only.
struct MimeNode {
    QString contentType;  // "type/subtype", lower case
    QString disposition;  // "attachment", "inline" or empty, lower case
    QString fileName;     // decoded file name parameter (filename, else name), may be empty
    QString contentId;    // without angle brackets
    bool multipart = false;
    bool embeddedMessage = false;  // message/rfc822
    // Below a multipart/related whose root part refers to this node's content id ("cid:").
    bool referencedByRelatedRoot = false;
};

// Attach-method codes of the session library.
enum AttachMethod { ByValue = 1, ByReference = 2, ByReferenceOnly = 4, EmbeddedMessage = 5, Ole = 6 };

// What counts as an attachment: a leaf that carries a file name, an attachment disposition or a
// content id, and every embedded message. Body texts and multipart containers do not: a plain or
// HTML text with only a content id is body unless the root of its multipart/related refers to it.
bool isAttachment(const MimeNode& node);

// The attach method of an attachment node. A link only when the suite's own records say it made
// the part; any part of an incoming mail, whatever headers it carries, is by value.
int attachMethod(const MimeNode& node, bool recordedAsLink);

// The content id without surrounding angle brackets and blanks.
QString bareContentId(const QString& contentId);

}  // namespace platform::mailstore

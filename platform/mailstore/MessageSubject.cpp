#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Message_p.h"
#include "platform/mailstore/Mime_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

void Message::setSubject(const QString& subject) {
    // A subject put by tag earlier would otherwise hide the header.
    if (d->props.remove(detail::tagKey(tags::Subject)) > 0) d->metaDirty = true;
    const QString safe = mime::headerSafe(subject);
    if (safe == this->subject()) return;
    g_mime_message_set_subject(d->mime, safe.toUtf8().constData(), "utf-8");
    d->contentDirty = true;
}

}  // namespace platform::mailstore

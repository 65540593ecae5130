/*
 * Decides whether two attachments are the same by comparing d alone.
 */
#include "platform/mailstore/MailStore.h"

namespace platform::mailstore {

bool Attachment::sameAs(const Attachment& other) const { return d == other.d; }

}  // namespace platform::mailstore

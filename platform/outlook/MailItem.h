// The mail client's item as its object model offers it to the ItemSend sinks, over one store
// message: subject, save, and its attachments collection with each attachment's type, names,
// link path, save to a file, removal by index and deletion. A link is of the by-reference type
// only when the store's records say the suite made it. The item offers its store message through
// mailstore::StoreMessageSource, so the session library's safe post item works on the same one.
#pragma once

#include <memory>

#include "platform/com/Dispatch.h"
#include "platform/mailstore/MailStore.h"

namespace platform::outlook {

// The item over `message`; the message object is shared, not copied, and written by the item's
// Save only.
com::DispatchRef MailItemFor(std::shared_ptr<mailstore::Message> message);

// The object model's attachment types.
inline constexpr std::int32_t olByValue = 1;
inline constexpr std::int32_t olByReference = 4;
inline constexpr std::int32_t olEmbeddeditem = 5;

}  // namespace platform::outlook

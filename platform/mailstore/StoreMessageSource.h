// The interface through which an object of a layer above (the mail client's item) offers the
// store message it stands for, so another layer's object can work on that same message and its
// unsaved changes instead of reading the file again.
#pragma once

#include <memory>

namespace platform::mailstore {

class Message;

// Asked for by this interface identifier through the object's queryInterface.
inline constexpr const char* StoreMessageSourceIid = "{6F1C2A94-3B5E-4D7A-9C21-7E0B5D48A3F6}";

class StoreMessageSource {
public:
    virtual ~StoreMessageSource() = default;
    virtual std::shared_ptr<Message> storeMessage() const = 0;
};

}  // namespace platform::mailstore

/*
 * Gives what() the text as UTF-8 and keeps the QString for message().
 */
#include "platform/mailstore/MailError.h"

namespace platform::mailstore {

MailError::MailError(Code code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message) {}

}  // namespace platform::mailstore

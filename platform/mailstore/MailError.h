#pragma once

#include <QString>
#include <stdexcept>

namespace platform::mailstore {

// The one error the mail store raises. Every public operation that can fail says which codes.
class MailError : public std::runtime_error {
public:
    enum class Code {
        NotFound,   // no such store, folder or message (also: the message vanished or moved away)
        Conflict,   // the message changed on disk since it was read
        Collision,  // a folder of that name already exists
        Invalid,    // bad argument or malformed stored data
        Io,         // the file system refused
    };

    MailError(Code code, const QString& message);
    Code code() const noexcept { return m_code; }
    QString message() const { return m_message; }

private:
    Code m_code;
    QString m_message;
};

}  // namespace platform::mailstore

// The named members of messages and attachments that the engine calls: each wrapper makes
// exactly one late-bound call and returns its result. They do not guard: a failing call raises
// platform::com::ComError, which the caller catches as far as its step says. Through an empty
// reference each does nothing and gives an empty or zero result.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/com/Dispatch.h"

class CRdoMail {
public:
    CRdoMail() = delete;

    static void Save(const platform::com::DispatchRef& item);
    // The name of the receiving recipient.
    static QString GetString38(const platform::com::DispatchRef& message);
    static QString GetSenderEmailAddress(const platform::com::DispatchRef& message);
    static QString GetSenderName(const platform::com::DispatchRef& message);
    // 1 unread, 0 read.
    static std::int32_t GetUnRead(const platform::com::DispatchRef& message);
};

class CRdoAttachment {
public:
    CRdoAttachment() = delete;

    static QString GetDisplayName(const platform::com::DispatchRef& attachment);
    static QString GetFileName(const platform::com::DispatchRef& attachment);
    static void SaveAsFile(const platform::com::DispatchRef& attachment, const QString& path);
};

// The guarded session-object calls the restore and the link update make: each call is tried on
// its own, and a failing one counts as not found or not done.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/com/Dispatch.h"

namespace mailcalls {

// An object property (collections, items); empty when it cannot be had.
platform::com::DispatchRef ObjectProperty(const platform::com::DispatchRef& object, platform::com::DISPID id);
// A number or text property; `fallback` / empty when it cannot be had.
std::int32_t IntProperty(const platform::com::DispatchRef& object, platform::com::DISPID id,
                         std::int32_t fallback = 0);
QString TextProperty(const platform::com::DispatchRef& object, platform::com::DISPID id);
// A MAPI property of an attachment by tag, as text; empty when it holds none.
QString AttachmentText(const platform::com::DispatchRef& attachment, std::uint32_t tag);
bool PutAttachmentText(const platform::com::DispatchRef& attachment, std::uint32_t tag, const QString& value);
// Attachment `index` (from 1) of a collection, through the member the caller names.
platform::com::DispatchRef AttachmentAt(const platform::com::DispatchRef& attachments, std::int32_t index,
                                        bool asProperty = false);
bool RemoveAttachment(const platform::com::DispatchRef& attachments, std::int32_t index);
bool Save(const platform::com::DispatchRef& object);

// Attaches the file by value under `name` (display name and both file names) with the content
// id when there is one. True once the file is in the message.
bool AttachFile(const platform::com::DispatchRef& attachments, const QString& path, const QString& name,
                const QString& contentId);

}  // namespace mailcalls

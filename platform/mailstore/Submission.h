// Mail queued for sending: a message stands submitted in a store's "Outbox" when its submit
// record is there, written by SubmitCopy before the message's file appears, so a watcher of the
// folder never sees a submitted message without its record. Mail put there by other means has
// none and is never sent on the suite's behalf.
#pragma once

#include <QString>
#include <memory>

#include "platform/mailstore/MailStore.h"

namespace platform::mailstore {

// Copies the message (its records carried) into `outbox` as submitted; raises as copyTo does.
std::shared_ptr<Message> SubmitCopy(Message& message, Folder& outbox);
bool IsSubmitted(const Folder& outbox, const QString& uniqueName);
// Drops the record of a message that left the folder (or of one that never came).
void ClearSubmitted(const Folder& outbox, const QString& uniqueName);

}  // namespace platform::mailstore

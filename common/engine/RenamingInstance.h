// The template variables that rules list for sub-folder levels, new file names and zip names,
// and the value each takes for one attachment of one message.
#pragma once

#include <QString>
#include <optional>

#include "platform/com/OleDateTime.h"

enum class RenamingInstance {
    MessageFolder,
    FileName,
    MessageDate,
    MessageReceivedDate,
    SenderName,
    MessageSenderName,
    SenderEmail,
    MessageSenderEmail,
    RecipientName,
    RecipientEmail,
    MessageSubject,
    MessageSubjectWithoutReFw,
};

// The variable of that exact name (letter case counts); none for any other text.
std::optional<RenamingInstance> RenamingInstanceFromName(const QString& name);
QString RenamingInstanceName(RenamingInstance variable);

// What the variables read: the current message's data and the attachment's file name.
struct RenamingValues {
    QString folderName;  // last level of the Outlook folder's display path
    QString fileName;    // the attachment's file name
    QString senderName;
    QString senderAddress;
    QString receivedByName;
    QString recipientAddress;
    QString subject;
    platform::com::OleDateTime receivedTime;
};

// The raw value of the named variable (dates formatted by the pattern); empty for a name
// outside the set. Cleaning is the caller's, as it differs between folders and names.
QString TemplateValue(const QString& variableName, const RenamingValues& values, const QString& datePattern);

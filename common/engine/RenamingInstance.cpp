/*
 * Turns the variable names that a rule lists into text for one attachment. A single table pairs
 * each enum value with its name and serves the lookups in both directions, so the two cannot
 * disagree. TemplateValue maps the name through that table first and then picks the matching field
 * in a switch, where several variables share one field.
 */
#include "common/engine/RenamingInstance.h"

#include <array>

#include "common/engine/DateFormat.h"
#include "common/engine/NameCleaning.h"

namespace {

struct NamedVariable {
    RenamingInstance variable;
    const char* name;
};

// A new variable needs an entry here with the array size raised, and a case in TemplateValue;
// without the case its value would be empty.
const std::array<NamedVariable, 12> kVariables = {{
    {RenamingInstance::MessageFolder, "Message Folder"},
    {RenamingInstance::FileName, "File Name"},
    {RenamingInstance::MessageDate, "Message Date"},
    {RenamingInstance::MessageReceivedDate, "Message Received Date"},
    {RenamingInstance::SenderName, "Sender Name"},
    {RenamingInstance::MessageSenderName, "Message Sender Name"},
    {RenamingInstance::SenderEmail, "Sender Email"},
    {RenamingInstance::MessageSenderEmail, "Message Sender Email"},
    {RenamingInstance::RecipientName, "Recipient Name"},
    {RenamingInstance::RecipientEmail, "Recipient Email"},
    {RenamingInstance::MessageSubject, "Message Subject"},
    {RenamingInstance::MessageSubjectWithoutReFw, "Message Subject Without RE or FW"},
}};

}  // namespace

std::optional<RenamingInstance> RenamingInstanceFromName(const QString& name) {
    for (const NamedVariable& entry : kVariables) {
        if (name == QLatin1String(entry.name)) return entry.variable;
    }
    return std::nullopt;
}

QString RenamingInstanceName(RenamingInstance variable) {
    for (const NamedVariable& entry : kVariables) {
        if (entry.variable == variable) return QLatin1String(entry.name);
    }
    return QString();
}

QString TemplateValue(const QString& variableName, const RenamingValues& values, const QString& datePattern) {
    const std::optional<RenamingInstance> variable = RenamingInstanceFromName(variableName);
    // An unknown name gives the same empty result as a known variable whose field is empty, so
    // callers cannot tell the two apart.
    if (!variable) return QString();
    switch (*variable) {
        case RenamingInstance::MessageFolder:
            return values.folderName;
        case RenamingInstance::FileName:
            // Only the part before the last dot is used, so "report.v2.pdf" gives "report.v2".
            return SplitAtLastDot(values.fileName).base;
        case RenamingInstance::MessageDate:
        case RenamingInstance::MessageReceivedDate:
            // Both date variables read the received time; the pattern affects no other variable.
            return FormatDateByPattern(datePattern, values.receivedTime);
        case RenamingInstance::SenderName:
        case RenamingInstance::MessageSenderName:
            return values.senderName;
        case RenamingInstance::SenderEmail:
        case RenamingInstance::MessageSenderEmail:
            return values.senderAddress;
        case RenamingInstance::RecipientName:
            return values.receivedByName;
        case RenamingInstance::RecipientEmail:
            return values.recipientAddress;
        case RenamingInstance::MessageSubject:
            return values.subject;
        case RenamingInstance::MessageSubjectWithoutReFw:
            return StripReFwPrefix(values.subject);
    }
    return QString();
}

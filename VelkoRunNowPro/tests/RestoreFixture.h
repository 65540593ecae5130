// Test support for the restore and the link update: a fixture store whose folders a rule has
// processed (attachments removed, and left as records, links or descriptions, plain or zipped),
// and what a mail program reading the message files sees of their attachments.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "common/control/HandOverFile.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/rules/RuleRecord.h"
#include "platform/mailstore/testing/StoreFixture.h"

enum class Leave { Record, Link, Description };

inline const QString kRestoreStore = QStringLiteral("Personal Folders");

// The attachments every message of the fixture starts with: a PDF, a text and an inline
// picture with a content id.
QList<platform::mailstore::testing::FixtureAttachment> OriginalAttachments(const QString& tag);

class ProcessedStore {
public:
    // One folder per name below the store's root, each with `messages` messages.
    ProcessedStore(const QStringList& folders, int messages = 2);
    ~ProcessedStore();

    // Runs a rule that removes every attachment of the folder, leaving `leave`, into the target
    // folder's sub-folder named like the folder; zipped with a password when asked (the zip
    // archiver must be running then).
    void Process(const QString& folder, Leave leave, bool zipped);

    // "Personal Folders\<folder>" with both identifiers.
    ST_SELECTED_STORE_PATH_DEAILS Entry(const QString& folder) const;
    ST_HANDOVER_FOLDER HandOver(const QString& folder) const;
    QString FolderPath(const QString& folder) const { return kRestoreStore + QLatin1Char('\\') + folder; }

    QTemporaryDir target;
    platform::mailstore::testing::StoreFixture fx;
};

// "name|content id|sha1 of the bytes" of every attachment part as Python's email package reads
// the message file, in part order, and "link" / "description" for parts that are still the
// suite's; empty with `error` set when the reader failed.
QStringList AttachmentsAsMailReadersSeeThem(const QString& messageFile, QString* error = nullptr);
// The same line for an original attachment.
QString OriginalLine(const QString& name, const QString& contentId, const QByteArray& bytes);

// Whole rules run over fixture folders through the session objects, as the run-now worker runs
// them.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "common/control/HandOverFile.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/ui/Grid.h"

namespace rulerun {

using namespace platform::mailstore::testing;
using platform::com::DispatchRef;

inline const QString kStore = QStringLiteral("Personal Folders");
inline const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
inline const QString kArchive = QStringLiteral("Personal Folders\\Archive");
inline const QString kPublic = QString::fromLatin1(PublicStrings);

inline FixtureMessage Mail(const QString& subject, QList<FixtureAttachment> attachments, bool read = false) {
    FixtureMessage m;
    m.subject = subject;
    m.attachments = std::move(attachments);
    m.read = read;
    return m;
}

inline FixtureAttachment File(const QString& name, const QByteArray& data = "contents") {
    FixtureAttachment a;
    a.fileName = name;
    a.data = data;
    return a;
}

// A message file of tests/data, delivered as it stands.
inline FixtureMessage RawMail(const char* dataFile) {
    QFile file(QStringLiteral(TAVRIN_ENGINE_TEST_DATA "/") + QString::fromLatin1(dataFile));
    FixtureMessage m;
    if (file.open(QIODevice::ReadOnly)) m.raw = file.readAll();
    return m;
}

// Every file and link below a folder, with its size, sorted: what a run left on disk.
inline QStringList Listing(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.append(QDir(folder).relativeFilePath(it.filePath()) + QLatin1Char(' ') +
                   QString::number(it.fileInfo().size()));
    }
    out.sort();
    return out;
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A rule over the fixture's Inbox, saving into a fresh target folder.
struct RuleRun {
    explicit RuleRun(QList<FixtureMessage> messages)
        : fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = std::move(messages)},
                           {.path = QStringLiteral("Archive")}}}}) {
        rule.generalPage.ruleName = QStringLiteral("Save all");
        rule.targetPage.targetFolder = target.path();
        rule.actionPage.flagColour = 8;
        options.messageScope = 0;
        options.ignoreProcessed = 0;
        processor.rule = &rule;
        processor.runContext->runOptions = &options;
        session.processor = &processor;
        for (int c = 0; c < 5; ++c) details.InsertColumn(c, QString::number(c), 50);
    }
    ~RuleRun() { session.Logoff(); }

    // `watch` may stand between the run and the opened folder, to see the calls it gets.
    void run(platform::ui::CBCGPGridRow* summary = nullptr,
             const std::function<DispatchRef(const DispatchRef&)>& watch = {}) {
        QString error;
        ASSERT_TRUE(session.Logon(error)) << error.toStdString();
        ASSERT_TRUE(session.OpenStore(fx.storeEntryId(kStore), kStore, QString()));
        QString folderId = fx.folderEntryId(kInbox);
        DispatchRef folder;
        ASSERT_EQ(session.OpenFolder(QStringLiteral("Inbox\\"), folder, QString(), folderId), 1);
        ASSERT_FALSE(folder.isNull());
        processor.SetLocation(kInbox, folderId, fx.storeEntryId(kStore));
        COrbanelOutlookFile::ProcessFolder(&session, watch ? watch(folder) : folder, &details, summary);
    }

    std::shared_ptr<platform::mailstore::Message> message(int i, const QString& folder = kInbox) const {
        return fx.message(folder, i);
    }
    QString saved(const QString& name) const { return target.filePath(name); }

    // Attachment `index` (from 1) of Inbox message `i`, reached through the session objects as
    // the restore reaches it; the session is logged on when it is not.
    DispatchRef attachment(int i, int index) {
        using platform::com::InvokeKind;
        using platform::com::Variant;
        QString error;
        if (session.session.isNull()) session.Logon(error);
        Variant m;
        session.session.invoke(9, InvokeKind::Method,
                               {Variant::fromString(fx.messageEntryIds(kInbox).value(i)),
                                Variant::fromString(fx.storeEntryId(kStore)), Variant::fromI4(16)},
                               m);
        DispatchRef attachments;
        m.toDispatch().getProperty(73, attachments);
        Variant a;
        attachments.invoke(4, InvokeKind::Method, {Variant::fromI4(index)}, a);
        return a.toDispatch();
    }

    QTemporaryDir target;
    StoreFixture fx;
    ST_RULE_INFO rule;
    ST_RUN_OPTIONS options;
    COutlookMailProcessor processor;
    COrbanelOutlookFile session;
    platform::ui::CBCGPGridCtrl details;
};

inline QString Status(const platform::mailstore::Message& m) {
    return m.namedProperty(kPublic, QStringLiteral("WOLPProcStatus")).value_or(QString());
}

}  // namespace rulerun

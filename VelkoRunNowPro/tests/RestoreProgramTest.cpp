// The real TavrinRunNowPro started twice with the restore hand-over file, as the Tools page
// starts it: first it puts back what rollback records keep, then what links and descriptions
// name, from plain files and password-protected archives through the real zip archiver. Each
// message file is then read by a mail reader of its own.
#include <gtest/gtest.h>

#include <QFile>

#include "VelkoRunNowPro/tests/RestoreFixture.h"
#include "VelkoRunNowPro/tests/RunNowFixture.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/tests/ArchiverProgram.h"
#include "platform/ui/Messages.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// Starts the program with a restore of `kind` over the folders, answers its end box and closes
// its window as a user does; false when a step did not come.
bool RunRestore(const ProcessedStore& store, const QStringList& folders, std::int32_t kind) {
    ST_RESTORE_HANDOVER_HEADER header;
    header.restoreKind = kind;
    QList<ST_HANDOVER_FOLDER> handOver;
    for (const QString& f : folders) handOver << store.HandOver(f);
    if (!WriteRestoreHandOverFile(header, handOver)) return false;
    if (!StartSuiteProgram(EXE_RUN_NOW, RUN_NOW_MODE_RESTORE, false)) return false;
    HWND endBox = 0;
    // The whole restore runs before the end box; a loaded machine makes it slow.
    if (!WaitFor([&] { return (endBox = FindWindowW(QString(), PRODUCT_TITLE)) != 0; }, 120000)) {
        ADD_FAILURE() << "no end box";
        return false;
    }
    PostMessageW(endBox, platform::ui::WM_COMMAND, platform::ui::MAKEWPARAM(1, 0), 0);
    if (!WaitFor([&] { return !IsWindow(endBox); })) {
        ADD_FAILURE() << "the end box stays";
        return false;
    }
    const HWND window = FindWindowW(QString(), QStringLiteral("Attachment Restore"));
    if (window == 0) {
        ADD_FAILURE() << "no restore window";
        return false;
    }
    PostMessageW(window, platform::ui::WM_COMMAND, platform::ui::MAKEWPARAM(2, 0), 0);
    if (!WaitFor([&] { return FindWindowW(QString(), QStringLiteral("Attachment Restore")) == 0; })) {
        ADD_FAILURE() << "the restore window stays";
        return false;
    }
    // A next start while this instance still ends would meet its guard and end at once.
    if (!WaitFor([] {
            const MutexHandle guard = CreateMutexW(MUTEX_RUN_NOW);
            return guard && GetLastError() == ERROR_SUCCESS;
        })) {
        ADD_FAILURE() << "the program does not end";
        return false;
    }
    return true;
}

}  // namespace

TEST(RestoreProgram, PutsEveryRemovedAttachmentBackByteForByte) {
    ArchiverProgram archiver;
    ASSERT_TRUE(archiver.running());
    const struct {
        const char* folder;
        Leave leave;
        bool zipped;
    } ways[] = {{"Removed", Leave::Record, false},
                {"ZippedRemoved", Leave::Record, true},
                {"Links", Leave::Link, false},
                {"ZippedLinks", Leave::Link, true},
                {"Described", Leave::Description, false},
                {"ZippedDescribed", Leave::Description, true}};
    QStringList folders;
    for (const auto& w : ways) folders << QString::fromLatin1(w.folder);
    ProcessedStore store(folders);
    for (const auto& w : ways) store.Process(QString::fromLatin1(w.folder), w.leave, w.zipped);
    for (const QString& f : folders) {
        const QStringList seen =
            AttachmentsAsMailReadersSeeThem(store.fx.messageFile(store.FolderPath(f), 0));
        ASSERT_FALSE(seen.isEmpty() && !f.contains(QLatin1String("Removed"))) << f.toStdString();
    }

    ASSERT_TRUE(RunRestore(store, folders, RESTORE_DELETED_ATTACHMENTS));
    EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));
    ASSERT_TRUE(RunRestore(store, folders, RESTORE_FROM_SHORTCUTS));

    const QString kPublic = QString::fromLatin1(platform::mailstore::testing::PublicStrings);
    for (const QString& f : folders) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE((f + QString::number(i)).toStdString());
            QStringList expected;
            for (const auto& a : OriginalAttachments(f + QString::number(i)))
                expected << OriginalLine(a.fileName, a.contentId, a.data);
            expected.sort();
            QString error;
            QStringList seen =
                AttachmentsAsMailReadersSeeThem(store.fx.messageFile(store.FolderPath(f), i), &error);
            seen.sort();
            EXPECT_EQ(seen, expected) << error.toStdString();
            auto m = store.fx.message(store.FolderPath(f), i);
            EXPECT_TRUE(
                m->namedProperty(kPublic, QStringLiteral("WOLPRollBackData")).value_or(QString()).isEmpty());
            EXPECT_EQ(m->namedProperty(kPublic, QStringLiteral("WOLPProcStatus")), kProcessedRollBack);
        }
    }
}

// The run-now program itself, headless, over the first 500 and then all messages of a Maildir
// folder: a save-and-link rule in a scratch program folder, handed over and started as the
// main window's Run Now dialog does. It closes the end box and the window as a user would and
// reports the wall time to the end box, messages and megabytes per second and the program's
// peak resident memory.
//   tavrin_bench_runnow <maildir folder> [message counts...]      (default: 500 2000)
// Make the folder with bench/make-corpus.py; compare with tavrin_bench_engine.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Profile.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

constexpr UINT kCommand = 0x0111;  // WM_COMMAND
// The standard Windows ids of the OK and Cancel buttons; sent with the command message they act
// like a click.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

QStringList MessageFiles(const QString& folder) {
    QStringList files;
    for (const char* sub : {"cur", "new"}) {
        QDirIterator it(folder + QLatin1Char('/') + QLatin1String(sub), QDir::Files);
        while (it.hasNext()) files.append(it.next());
    }
    // Directory order is not fixed, so sorting by path makes "the first 500" the same files in
    // every run, those in "cur" before those in "new".
    files.sort();
    return files;
}

// Runs the window layer's messages until the condition holds or a minute has gone.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 600000) {
    // The default limit of 600000 ms is ten minutes. The condition is tested before the clock, so
    // one that already holds returns true at once.
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds) return false;
        // Messages to this program's own windows are handled only while this loop runs. The short
        // sleep keeps the polling from taking processor time from the program being measured, at
        // the price of a few milliseconds of delay in noticing the end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The peak resident set of a process in megabytes, from /proc (0 when it cannot be read).
double PeakResidentMb(DWORD pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The kernel keeps this high-water mark itself, so one reading covers the whole life of the
    // process. A line "VmHWM: 204800 kB" is cut to "204800" and gives 200.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// mb counts message data in units of 1,000,000 bytes, while peakMb comes from kilobytes divided by
// 1024.
struct Result {
    int messages = 0;
    double mb = 0;
    double seconds = 0;
    double peakMb = 0;
    int saved = 0;
};

bool RunOnce(const QString& builtPrograms, const QStringList& corpus, int count, Result& result,
             QTextStream& err) {
    // Every call builds its own tree of settings, programs, mail and output, so one message count
    // leaves nothing behind for the next.
    QTemporaryDir scratch;
    for (const char* sub : {"config", "run", "cache", "programs", "saved", "store/Inbox/cur",
                            "store/Inbox/new", "store/Inbox/tmp"})
        QDir().mkpath(scratch.filePath(QLatin1String(sub)));
    // Set before the profile, the database and the launcher are used, so that paths taken from
    // these variables lead into the scratch folder and a started program can inherit them.
    qputenv("TAVRIN_CONFIG_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("TAVRIN_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("run"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    const QString programs = scratch.filePath(QStringLiteral("programs"));
    // Links let the rule database sit next to the programs without writing to the build folder.
    for (const char* program : {"TavrinRunNowPro", "TavrinZipCompression"})
        QFile::link(builtPrograms + QLatin1Char('/') + QLatin1String(program),
                    programs + QLatin1Char('/') + QLatin1String(program));
    qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(programs));
    if (CreateRuleTestDatabase(programs).isEmpty()) {
        err << "no rule database\n";
        return false;
    }

    result = {};
    // A count above the corpus size is lowered to it: 2000 asked of 1200 files runs and reports
    // 1200.
    result.messages = qMin(count, int(corpus.size()));
    for (int i = 0; i < result.messages; ++i) {
        const QString name = QFileInfo(corpus[i]).fileName();
        result.mb += double(QFileInfo(corpus[i]).size()) / 1e6;
        // The rule deletes attachments, so it works on copies; the corpus stays whole for the next
        // count. Files from "new" also land in "cur".
        QFile::copy(corpus[i], scratch.filePath(QStringLiteral("store/Inbox/cur/")) + name);
    }
    platform::mailstore::Profile profile;
    profile.name = QStringLiteral("Bench");
    profile.stores.append({.displayName = QStringLiteral("Bench"),
                           .rootPath = scratch.filePath(QStringLiteral("store")),
                           .isDefault = true});
    QString error;
    if (!profile.save(platform::mailstore::Profile::defaultPath(), &error)) {
        err << "profile: " << error << "\n";
        return false;
    }
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Bench");
    rule.targetPage.targetFolder = scratch.filePath(QStringLiteral("saved"));
    rule.actionPage.deleteAttachments = 1;
    rule.actionPage.leaveShortcut = 1;
    rule.actionPage.flagColour = 8;
    ST_SELECTED_STORE_PATH_DEAILS source;
    // The path starts with the display name given to the store above, followed by the folder name.
    source.SetFolderPath(QStringLiteral("Bench\\Inbox"));
    source.SetStoreEntryID(
        platform::mailstore::Store::open(profile.stores.front(), platform::mailstore::Profile::defaultPath())
            ->entryId());
    rule.sourceFolders.push_back(source);
    CRuleDatabase rules(programs);
    // The first rule in a new database is expected to get number 1; any other result counts as a
    // failure.
    if (rules.AddRule(rule) != 1) {
        err << "the rule was not stored\n";
        return false;
    }
    // Closed before the launch so that this process does not hold the database open while the
    // run-now program works with it.
    rules.Close();

    // Declared before the window because its handler refers to this flag; locals are destroyed in
    // reverse order, so the flag outlives the window.
    bool ended = false;
    Window runNowDialog(QStringLiteral("#32770"), QStringLiteral("Run Now"));
    runNowDialog.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CLOSE) ended = true;
        return 0;
    });
    ST_RUN_OPTIONS options;
    options.ownerWindow = runNowDialog.handle();
    options.ignoreProcessed = 0;
    // Written before the launch, because it carries the owner window and the rule id for the run.
    if (!WriteRunHandOverFile(options, {rule.generalPage.ruleId})) {
        err << "no hand-over file\n";
        return false;
    }

    // Started here, the clock includes the start of the program but not the copying of messages or
    // the setup of the rule.
    QElapsedTimer timer;
    timer.start();
    StartLauncherThread(RunNowLauncher(runNowDialog.handle()));
    HWND endBox = 0;
    // The wait also stops when the dialog is told to close, so a program that ends without showing
    // its end box is reported as a failure instead of using up the time limit.
    if (!WaitFor([&] { return (endBox = FindWindowW(QString(), PRODUCT_TITLE)) != 0 || ended; }) ||
        endBox == 0) {
        err << "the run did not end\n";
        return false;
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    DWORD pid = 0;
    GetWindowThreadProcessId(endBox, &pid);
    // Read while the end box is still open: once the process is gone, its /proc entry is gone too.
    result.peakMb = PeakResidentMb(pid);
    // The end box is answered first and must disappear before the progress window gets its Cancel;
    // after that, the close message to the dialog marks the end.
    PostMessageW(endBox, kCommand, kIdOk, 0);
    WaitFor([&] { return !IsWindow(endBox); });
    PostMessageW(FindWindowW(QString(), QStringLiteral("Attachment Processing Progress")), kCommand,
                 kIdCancel, 0);
    WaitFor([&] { return ended; });
    // An archiver still running is closed as well, so that the next run does not find this one's
    // window by its caption.
    if (const HWND archiver = FindWindowW(QString(), CAPTION_ZIP_COMPRESSION)) {
        PostMessageW(archiver, WM_CLOSE, 0, 0);
        WaitFor([] { return FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0; }, 10000);
    }
    // Counts files directly in the target folder, not in subfolders.
    result.saved = int(QDir(rule.targetPage.targetFolder).entryList(QDir::Files).size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before anything is started so that child processes inherit it; a value already chosen by
    // the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "usage: tavrin_bench_runnow <maildir folder> [message counts...]\n";
        return 2;
    }
    // Must be read before the first RunOnce, which points the same variable at its scratch folder.
    const QString built = qEnvironmentVariable(
        "TAVRIN_PROGRAM_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    const QStringList corpus = MessageFiles(QDir(args[1]).absolutePath());
    QList<int> counts;
    for (int i = 2; i < args.size(); ++i) counts << args[i].toInt();
    if (counts.isEmpty()) counts = {500, 2000};
    for (int count : counts) {
        Result r;
        if (!RunOnce(built, corpus, count, r, err)) return 1;
        out << "messages: " << r.messages << " (" << r.mb << " MB), files saved: " << r.saved << "\n";
        out << "  run to the end box: " << r.seconds << " s (" << r.messages / r.seconds << " messages/s, "
            << r.mb / r.seconds << " MB/s), peak resident memory of the program: " << r.peakMb << " MB\n";
        // Shows each result as soon as it is ready, and keeps it visible if a later count fails.
        out.flush();
    }
    return 0;
}

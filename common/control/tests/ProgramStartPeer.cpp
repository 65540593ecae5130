// Test peer: a program whose main only calls ProgramStart, as every program of the suite does.
//   tavrin_program_start_peer <mutex> <windows|hidden|nowindow> <serve|context|boxes|storeboxes>
// serve: a hidden dialog captioned "Program Start Peer <mutex>" until WM_CLOSE, then exit code 7.
// context: prints what the start made, one "name=value" line each, and exits with 3.
// boxes, storeboxes: raises the rule file's, a launcher's (on a thread of its own) and the rule
// store's error (the latter shown only under storeboxes) and prints each box the kit was asked
// for as "box=<caption>|<style>|<gui or worker>|<text>".
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <thread>

#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "common/control/ProgramStart.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/RuleFile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

namespace {

void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int serve(const QString& mutex) {
    platform::ui::HiddenDialog dialog;
    dialog.SetWindowText(QStringLiteral("Program Start Peer ") + mutex);
    dialog.DoModal();
    return 7;
}

int context() {
    auto* gui = qobject_cast<QApplication*>(QCoreApplication::instance());
    print(QStringLiteral("application=") + (gui ? QStringLiteral("widgets") : QStringLiteral("core")));
    if (gui) {
        print(QStringLiteral("highlight=") + QApplication::palette().color(QPalette::Highlight).name());
        print(QStringLiteral("platform=") + QGuiApplication::platformName());
        print(QStringLiteral("icon=") +
              (QApplication::windowIcon().isNull() ? QStringLiteral("none") : QStringLiteral("set")));
    }
    print(QStringLiteral("title=") + platform::ui::programTitle());
    print(QStringLiteral("help=") + platform::ui::Dialog::helpFile());
    return 3;
}

int boxes() {
    const auto guiThread = QThread::currentThread();
    platform::ui::setMessageBoxHandler([guiThread](const platform::ui::MessageBoxCall& call) {
        print(
            QStringLiteral("box=%1|%2|%3|%4")
                .arg(call.caption)
                .arg(call.style)
                .arg(QThread::currentThread() == guiThread ? QStringLiteral("gui") : QStringLiteral("worker"))
                .arg(call.text));
        return platform::ui::IDOK;
    });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rule.dat"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(64, 'x'));
    file.close();
    CRuleFile rules;
    ST_RULE_INFO rule;
    if (rules.OpenForImport(path)) rules.ImportRule(rule);

    // The launcher waits on its own thread while the box it asked for is shown here.
    QEventLoop loop;
    std::thread launcher([&loop] {
        RunLauncher(ST_LAUNCHER{QStringLiteral("TavrinMissingProgram.exe"), QString(), 0, WM_APP_WORK_DONE});
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    launcher.join();

    CRuleDatabase store(dir.filePath(QStringLiteral("missing")));
    store.EnsureOpen();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const QString mutex = QString::fromUtf8(argv[1]);
    const QByteArray form = argv[2];
    const QByteArray action = argv[3];
    ST_PROGRAM_START start;
    start.mutexName = mutex;
    start.form = form == "windows"  ? ProgramForm::Windows
                 : form == "hidden" ? ProgramForm::Hidden
                                    : ProgramForm::NoWindow;
    start.showRuleStoreErrors = action == "storeboxes";
    start.registerResources = [] {
        platform::ui::Resources::registerIcon(128, [](int size) {
            QPixmap icon(size, size);
            icon.fill(Qt::darkBlue);
            return icon;
        });
    };
    return ProgramStart(argc, argv, start, [&] {
        if (action == "serve") return serve(mutex);
        if (action == "context") return context();
        return boxes();
    });
}

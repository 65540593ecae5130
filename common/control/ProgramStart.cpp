#include "common/control/ProgramStart.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <memory>

#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "common/control/SingleInstanceGuard.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/RuleFile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/VisualManager.h"

namespace {

constexpr int kProgramIcon = 128;

// A program without a visible window must start where there is no display too; it draws
// nothing, so the offscreen platform serves it.
void chooseHiddenPlatform() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The kit's dialog that owns a window handle, so a box sent from another thread keeps its owner.
QWidget* ownerOf(platform::win::HWND owner) {
    if (owner == 0) return nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<platform::ui::Dialog*>(widget);
            dialog && dialog->GetSafeHwnd() == owner)
            return dialog;
    return nullptr;
}

// Every error box of the common libraries comes here. Boxes belong to the GUI thread: a box asked
// for on another thread is shown there, and the asking thread waits until it was dismissed.
// Without a widget application the text goes to standard error.
void showErrorBox(platform::win::HWND owner, const QString& text, const QString& caption, unsigned style) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        const QString title = caption.isEmpty() ? PRODUCT_TITLE : caption;
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return;
    }
    const auto show = [&] {
        if (caption.isEmpty())
            platform::ui::AfxMessageBox(text, style);
        else
            platform::ui::MessageBox(ownerOf(owner), text, caption, style);
    };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
}

void wireErrorBoxes(bool showRuleStoreErrors) {
    SetControlMessageBoxHook([](platform::win::HWND owner, const QString& text, const QString& caption) {
        showErrorBox(owner, text, caption, platform::ui::MB_OK);
    });
    CRuleFile::SetMessageDisplay(
        [](const QString& text) { showErrorBox(0, text, QString(), platform::ui::MB_OK); });
    if (showRuleStoreErrors)
        CRuleDatabase::SetErrorDisplay(
            [](const QString& text) { showErrorBox(0, text, QString(), platform::ui::MB_ICONSTOP); });
}

void unwireErrorBoxes() {
    SetControlMessageBoxHook({});
    CRuleFile::SetMessageDisplay({});
    CRuleDatabase::SetErrorDisplay({});
}

}  // namespace

QString ProgramHelpFile() { return GetProgramFolder() + PRODUCT_TITLE + QStringLiteral(".chm"); }

int ProgramStart(int argc, char** argv, const ST_PROGRAM_START& start, const ProgramMain& run) {
    SingleInstanceGuard instance(start.mutexName);
    if (instance.IsAlreadyRunning()) return kSecondInstanceExitCode;

    if (start.form == ProgramForm::Hidden) chooseHiddenPlatform();
    std::unique_ptr<QCoreApplication> app;
    if (start.form == ProgramForm::NoWindow) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        platform::ui::applyVisualManagerLook();
    }
    if (start.registerResources) start.registerResources();
    if (start.form != ProgramForm::NoWindow) {
        const QIcon icon = platform::ui::Resources::icon(kProgramIcon);
        if (!icon.isNull()) QApplication::setWindowIcon(icon);
    }
    platform::ui::setProgramTitle(PRODUCT_TITLE);
    platform::ui::Dialog::setHelpFile(ProgramHelpFile());
    wireErrorBoxes(start.showRuleStoreErrors);

    const int code = run ? run() : 0;
    unwireErrorBoxes();
    return code;
}

// The one start of every program of the suite: a program's main() only calls ProgramStart with
// what the program is and a callable that builds and runs its main window or worker. The start
// keeps a second instance out, makes the application, the kit's look and resources and the
// application context (title, program folder, help file), and is the one place where the error
// boxes of the common libraries are wired to the kit's message box. Everything a program shows
// or does is its own library's business.
//
//   int main(int argc, char** argv) {
//       ST_PROGRAM_START start;
//       start.mutexName = MUTEX_ZIP_COMPRESSION;
//       start.form = ProgramForm::Hidden;
//       return ProgramStart(argc, argv, start, [] { return RunZipCompression(); });
//   }
#pragma once

#include <QString>
#include <functional>

// What the program is made of.
enum class ProgramForm {
    // Windows of the GUI kit in the visual manager's look.
    Windows,
    // The kit's hidden dialog (platform::ui::HiddenDialog) as the main window, never shown: the
    // form of every program without a visible window. Starts where there is no display too.
    Hidden,
    // No window at all: a core application; boxes are written to standard error instead.
    NoWindow,
};

struct ST_PROGRAM_START {
    // The single-instance mutex (a MUTEX_ name of the control protocol).
    QString mutexName;
    ProgramForm form = ProgramForm::Windows;
    // Whether a rule database that cannot be opened is shown; only the main window program
    // shows it, the others build the text and go on.
    bool showRuleStoreErrors = false;
    // Registers the program's own resources (string table, icons) before any window exists.
    std::function<void()> registerResources;
};

// Exit code of a second instance, which ends at once without a message.
inline constexpr int kSecondInstanceExitCode = 0;

// The program's body: builds and runs its main window or worker; its result is the exit code.
using ProgramMain = std::function<int()>;

// In this order: the single-instance guard (a second instance returns kSecondInstanceExitCode
// before anything else is made); the application of the form; with windows the visual
// manager's look; the program's resources, and icon 128 as the window icon; the product title
// as the caption of every framework box, and the help file; the error boxes of the rule file,
// the launchers and, when asked, the rule store, all shown on the GUI thread through the kit's
// message box; then `run`, whose result is returned. The guard is held until the application
// is gone.
int ProgramStart(int argc, char** argv, const ST_PROGRAM_START& start, const ProgramMain& run);

// The help file of the program folder: "<program folder>Tavrin for Attachment Management.chm".
QString ProgramHelpFile();

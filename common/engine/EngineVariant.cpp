/*
 * Maps each program to its fixed settings and remembers which program is running. SetEngineProgram
 * stores the choice in one atomic value, and CurrentEngineVariant looks up the settings for it on
 * each call.
 */
#include "common/engine/EngineVariant.h"

#include <atomic>

namespace {

// Set once on the program's main thread and read by its workers afterwards.
std::atomic<EngineProgram> g_program{EngineProgram::RunNow};

}  // namespace

const EngineVariant& EngineVariantOf(EngineProgram program) {
    // Function statics are built once, even with several threads calling, and last until the
    // program ends, so the references handed out stay valid.
    static const EngineVariant runNow{EngineProgram::RunNow, QStringLiteral("Run Now"),
                                      QStringLiteral("ZovaZirIzi"), true};
    static const EngineVariant scheduler{EngineProgram::Scheduler, QStringLiteral("Scheduled Process"),
                                         QStringLiteral("Scheduled"), false};
    static const EngineVariant watcher{EngineProgram::MailWatcher, QStringLiteral("Automatic Process"),
                                       QStringLiteral("AutomaticProcess"), false};
    switch (program) {
        case EngineProgram::Scheduler:
            return scheduler;
        case EngineProgram::MailWatcher:
            return watcher;
        case EngineProgram::RunNow:
            break;
    }
    return runNow;
}

void SetEngineProgram(EngineProgram program) { g_program.store(program); }

const EngineVariant& CurrentEngineVariant() { return EngineVariantOf(g_program.load()); }

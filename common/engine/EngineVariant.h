// The attachment engine is linked into three programs that differ in only three points: the
// folder of the run log below the program folder's Log folder, the tag written into the log
// files' header, and whether a processing context reports to progress grids. Each program
// names itself once at start; everything in the engine that differs per program asks here.
#pragma once

#include <QString>

enum class EngineProgram {
    RunNow,       // TavrinRunNowPro: the Run Now window's grids, log "Run Now"
    Scheduler,    // TavrinScheduler: no grids, log "Scheduled Process"
    MailWatcher,  // TavrinProcessExe: no grids, log "Automatic Process"
};

struct EngineVariant {
    EngineProgram program;
    QString logFolder;   // the run log's folder name below "Log"
    QString logTag;      // the run log file header's tag
    bool progressGrids;  // a processing context carries the progress window's grids
};

// The fixed variant points of each program.
const EngineVariant& EngineVariantOf(EngineProgram program);

// Called by the program's start-up, before any worker uses the engine. Until then the engine
// behaves as the run-now program's, whose code it is.
void SetEngineProgram(EngineProgram program);

const EngineVariant& CurrentEngineVariant();

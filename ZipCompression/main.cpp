// TavrinZipCompression: the hidden program that owns the suite's zip archives. It reads no
// command line and no configuration; it serves requests until its dialog ends.
#include "ZipCompression/ZipCompressionDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramStart.h"

int main(int argc, char** argv) {
    ST_PROGRAM_START start;
    start.mutexName = MUTEX_ZIP_COMPRESSION;
    start.form = ProgramForm::Hidden;
    return ProgramStart(argc, argv, start, [] {
        CZipCompressionDlg dlg;
        dlg.DoModal();
        return 0;
    });
}

// TavrinZipCompression: the hidden program that owns the suite's zip archives. It reads no
// command line and no configuration; it serves requests until its window is closed.
#include <QCoreApplication>

#include "ZipCompression/ZipCompressionDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/control/SingleInstanceGuard.h"

namespace {
// Created while the program loads, so a second copy ends before it has any window.
SingleInstanceGuard g_instance(MUTEX_ZIP_COMPRESSION);
}  // namespace

int main(int argc, char** argv) {
    if (g_instance.IsAlreadyRunning()) return 0;
    QCoreApplication app(argc, argv);
    CZipCompressionDlg dlg;
    dlg.DoModal();
    return 0;
}

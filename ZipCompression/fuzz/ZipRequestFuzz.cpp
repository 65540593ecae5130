// Any bytes as a WM_COPYDATA request, under either code: the reply is a value, never a crash.
// The fields are mostly garbage paths, so requests touch only what their texts name.
#include <QApplication>
#include <QByteArray>
#include <cstdint>

#include "ZipCompression/ZipCompressionDlg.h"

namespace {
// The dialog is a widget: one offscreen application for the whole run.
QApplication& application() {
    static int argc = 1;
    static char name[] = "zip_request_fuzz";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    (void)offscreen;
    return app;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    application();
    const QByteArray record(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    CZipCompressionDlg dlg;
    dlg.OnCopyData(data[0] % 3, record);
    return 0;
}

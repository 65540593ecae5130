#include "CompactStorage/CompactStorageApp.h"

#include "CompactStorage/CompactStorageDlg.h"
#include "platform/win/Process.h"
#include "platform/win/Window.h"

using namespace platform::win;

CCompactStorageApp::CCompactStorageApp(QString commandLine) : m_strCommandLine(std::move(commandLine)) {}

HWND CCompactStorageApp::ReadOwnerHandle(const QString& commandLine) {
    QString rest = commandLine.mid(1);  // the opening quote of the program path
    qsizetype quote = rest.indexOf(QLatin1Char('"'));
    if (quote > 0) rest = rest.mid(quote + 1);
    quote = rest.indexOf(QLatin1Char('"'));
    if (quote <= 0) return 0;
    const QString text = rest.mid(quote + 1);
    // As the C library reads a number: leading blanks, a sign, then digits up to the first other.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > 0x7FFFFFFF) return 0;  // no window has such a handle
    }
    return HWND(negative ? -value : value);
}

bool CCompactStorageApp::InitInstance() {
    const HWND owner = ReadOwnerHandle(m_strCommandLine);
    // The dialog is owned by that window: one that is not there gives no dialog.
    if (owner == 0 || !IsWindow(owner)) return false;
    CCompactStorageDlg dlg(owner);
    dlg.DoModal();
    return false;
}

int RunCompactStorage() {
    CCompactStorageApp app(GetCommandLineW());
    app.InitInstance();
    return 0;
}

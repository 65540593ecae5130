// TavrinMailClient: the mail client's explorer with its add-ins, or, with --register or
// --unregister and a library path, the installer's registration step for an add-in library.
#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <memory>

#include "platform/com/InprocServer.h"
#include "platform/outlook/host/MailClient.h"

int main(int argc, char** argv) {
    const bool registration =
        argc == 3 && (qstrcmp(argv[1], "--register") == 0 || qstrcmp(argv[1], "--unregister") == 0);
    if (registration) {
        // The installer's step needs no display.
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments();
        const platform::com::HRESULT hr =
            platform::com::RegisterServerLibrary(args[2], args[1] == QLatin1String("--register"));
        if (platform::com::Failed(hr)) {
            QTextStream(stderr) << args[1].mid(2) << " of " << args[2] << " failed: 0x"
                                << QString::number(quint32(hr), 16) << '\n';
            return 1;
        }
        return 0;
    }
    QApplication app(argc, argv);
    platform::outlook::MailClient client;
    client.explorerWindow()->show();
    client.connectAddins();
    const int code = app.exec();
    client.disconnectAddins();
    return code;
}

// TavrinAddinSetup: the installer's part of the add-in that is not its registration. When the
// machine has no button entries yet, it writes two: the main window program (the first
// button) and the mail watcher, whose empty command line starts it whenever the mail client
// connects the add-in. Existing entries are left alone.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include "platform/win/Ansi.h"
#include "platform/win/Folders.h"
#include "platform/win/Registry.h"

using namespace platform::win;

namespace {

struct Entry {
    QByteArray name;
    QString caption;
    QString toolTip;
    QString exeName;
    bool withCmdLine;
};

LONG setText(const HKEY& key, const char* name, const QString& value) {
    QByteArray bytes;
    if (!StringToAnsi(value, bytes)) return ERROR_NO_UNICODE_TRANSLATION;
    bytes.append('\0');
    return RegSetValueExA(key, name, REG_SZ, bytes.constData(), DWORD(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray base = QByteArrayLiteral("SOFTWARE\\Orbanel Atl");
    HKEY existing;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, base, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
        out << "The add-in's button entries exist; left as they are.\n";
        return 0;
    }
    const QString folder = QFileInfo(GetModuleFileName()).absolutePath() + QLatin1Char('/');
    const Entry entries[] = {
        {"Attachment Management", QStringLiteral("Attachment Management"),
         QStringLiteral("Tavrin for Attachment Management"),
         folder + QStringLiteral("TavrinAttachmentManagement.exe"), false},
        {"Process Exe", QStringLiteral("Mail Watcher"), QStringLiteral("Tavrin Process Exe"),
         folder + QStringLiteral("TavrinProcessExe.exe"), true},
    };
    for (const Entry& e : entries) {
        HKEY key;
        LONG error = RegCreateKeyExA(HKEY_LOCAL_MACHINE, base + '\\' + e.name, &key);
        if (error == ERROR_SUCCESS) {
            for (const auto& [name, value] :
                 {std::pair{"Icon", e.exeName}, std::pair{"Caption", e.caption},
                  std::pair{"ToolTip", e.toolTip}, std::pair{"ExeName", e.exeName}}) {
                if (error == ERROR_SUCCESS) error = setText(key, name, value);
            }
            if (error == ERROR_SUCCESS && e.withCmdLine) error = setText(key, "CmdLine", QString());
            RegCloseKey(key);
        }
        if (error != ERROR_SUCCESS) {
            QTextStream(stderr) << "The button entry \"" << e.name << "\" could not be written (error "
                                << error << ").\n";
            return 1;
        }
    }
    out << "Wrote the add-in's button entries for the main window program and the mail watcher.\n";
    return 0;
}

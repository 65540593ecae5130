/*
 * Turns a command line stored under a Run key into a desktop autostart file, and removes such
 * files again. The hive and the value name alone decide the file's path, so writing a value again
 * replaces its entry and removal needs no lookup. A command is split, its program is matched to a
 * file on disk, each part is quoted, and the whole line is escaped for the entry format; the order
 * matters because each stage works on the result of the one before. IsRunKey and TreeHoldsRunKey
 * compare paths only and touch no files.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "platform/win/Autostart_p.h"
#include "platform/win/WinTypes.h"

namespace platform::win::detail {

namespace {

const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

// Dropping empty parts makes leading, trailing and doubled backslashes irrelevant. Letter case is
// kept, so callers compare without case.
QString normalised(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

bool startsAtLogin(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine || hive == RegistryHive::CurrentUser;
}

QString autostartFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one, as the base directory specification
    // asks.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

// Separate prefixes let one hive's entries be cleared without touching the other's or those of
// other programs. Every hive but LocalMachine gets the second prefix, so callers pass only the two
// that start at login.
QString filePrefix(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? QStringLiteral("tavrin-hklm-")
                                              : QStringLiteral("tavrin-hkcu-");
}

// Value names compare without case and may hold any character: the file name keeps letters,
// digits, "-" and "_" and writes every other UTF-16 unit as "%XXXX".
QString fileSafe(const QString& name) {
    QString out;
    // "My App" becomes "my%0020app". "%" is itself written as "%0025", so an escaped name cannot
    // collide with a literal one.
    for (const QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            out += c;
        else
            out += QStringLiteral("%%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

// Splits a Windows command line: the program (quoted or up to the first blank), then arguments
// separated by blanks, double quotes grouping.
QStringList splitCommandLine(const QString& command) {
    QStringList parts;
    QString current;
    bool quoted = false;
    // Tells an empty quoted argument from no argument: -n "" yields two parts, while two blanks in
    // a row add none.
    bool any = false;
    for (const QChar c : command) {
        if (c == QLatin1Char('"')) {
            // Quotes are dropped and may open inside a word, so a"b c"d gives the single part ab
            // cd.
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any) parts << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) parts << current;
    return parts;
}

QString programAsBuilt(QString program) {
    program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(program);
    // When /opt/x/tool.exe is missing but /opt/x/tool is an executable file, the latter is used.
    // Otherwise the name passes on with only its slashes changed.
    if (!fi.exists() && fi.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0) {
        const QFileInfo bare(program.chopped(4));
        if (bare.isFile() && bare.isExecutable()) return bare.filePath();
    }
    return program;
}

// One argument of an Exec key: always quoted, with the characters the format reserves inside
// quotes escaped.
QString execArgument(const QString& argument) {
    // This is the first of two escaping layers. A backslash is doubled here and doubled again by
    // entryValue, so one in the command ends as four in the file.
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// A string value of a desktop entry: backslashes are escapes there, and "%" starts a field code
// in Exec.
QString entryValue(const QString& value, bool exec) {
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (exec && c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else
            out += c;
    }
    return out;
}

}  // namespace

bool IsRunKey(const HKEY& key) {
    return startsAtLogin(key.hive) && normalised(key.path).compare(kRunKey, Qt::CaseInsensitive) == 0;
}

bool TreeHoldsRunKey(const HKEY& key, const QString& subKey) {
    if (!startsAtLogin(key.hive)) return false;
    // An empty sub-key clears everything below the key, the key's own values included.
    const QString deleted = normalised(key.path + QLatin1Char('\\') + subKey);
    // The appended backslash limits the match to whole key names: "SOFTWARE\Microsoft" holds the
    // Run key, "SOFTWARE\Micro" does not. An empty path stands for the whole hive.
    return deleted.isEmpty() || deleted.compare(kRunKey, Qt::CaseInsensitive) == 0 ||
           kRunKey.startsWith(deleted + QLatin1Char('\\'), Qt::CaseInsensitive);
}

QString AutostartEntryPath(RegistryHive hive, const QString& valueName) {
    return autostartFolder() + QLatin1Char('/') + filePrefix(hive) + fileSafe(valueName) +
           QStringLiteral(".desktop");
}

QString DesktopExecLine(const QString& command) {
    QStringList parts = splitCommandLine(command);
    // A command that is empty or only blanks gives an empty line, which WriteAutostartEntry takes
    // as "no entry".
    if (parts.isEmpty()) return {};
    parts[0] = programAsBuilt(parts[0]);
    QStringList quoted;
    for (const QString& part : parts) quoted << execArgument(part);
    return entryValue(quoted.join(QLatin1Char(' ')), true);
}

LONG WriteAutostartEntry(RegistryHive hive, const QString& valueName, const QString& command) {
    // A line break in the command would otherwise start a new line, and so a new key, in the entry
    // file.
    const QString exec = hasControlCharacter(command) ? QString() : DesktopExecLine(command);
    if (exec.isEmpty()) {
        RemoveAutostartEntry(hive, valueName);
        return LONG(ERROR_SUCCESS);
    }
    if (!QDir().mkpath(autostartFolder())) return LONG(ERROR_ACCESS_DENIED);
    // Only the displayed name has control characters blanked; the file path is built from the
    // unchanged value name, so removal finds the same file.
    QString name = valueName;
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    // QSaveFile replaces the target only at commit(), so a failed write leaves the previous entry
    // in place.
    QSaveFile file(AutostartEntryPath(hive, valueName));
    if (!file.open(QIODevice::WriteOnly)) return LONG(ERROR_ACCESS_DENIED);
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") +
                         entryValue(name, false) + QStringLiteral("\nExec=") + exec +
                         QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    // commit() also fails after an earlier write error, so this one result covers write() too.
    return file.commit() ? LONG(ERROR_SUCCESS) : LONG(ERROR_ACCESS_DENIED);
}

void RemoveAutostartEntry(RegistryHive hive, const QString& valueName) {
    QFile::remove(AutostartEntryPath(hive, valueName));
}

void RemoveAutostartEntries(RegistryHive hive) {
    QDir folder(autostartFolder());
    for (const QString& name :
         folder.entryList({filePrefix(hive) + QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden))
        folder.remove(name);
}

}  // namespace platform::win::detail

/*
 * Passes each request to one process-wide handler if one is set, and otherwise to Qt's dialogs and
 * desktop opener. ScriptedShell installs a handler for its lifetime and puts the former one back
 * when destroyed, so nested scripts must end in reverse order of their creation.
 */
#include "platform/ui/Shell.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace platform::ui {

namespace {
// The function-local static exists from its first use, whatever the order in which other globals
// are built.
Shell::Handler& handler() {
    static Shell::Handler h;
    return h;
}

// The file dialogs also take the Windows form "Text (*.txt)|*.txt|All (*.*)|*.*||": pairs of a
// description and its patterns, which Qt writes as "Text (*.txt);;All (*.*)".
QString qtFilter(const QString& filter) {
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // The form above splits into six parts. The pairs at 0 and 2 are taken, and the empty
    // description at 4 ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already has a bracket is kept as it stands; otherwise
        // "Data|*.csv;*.txt" becomes "Data (*.csv *.txt)".
        filters << (parts[i].contains(QLatin1Char('('))
                        ? parts[i]
                        : parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}
}  // namespace

QString Shell::browseForFolder(QWidget* owner, const QString& title) {
    if (handler()) return handler()({Kind::BrowseFolder, title, {}, {}});
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

QString Shell::getOpenFileName(QWidget* owner, const QString& caption, const QString& folder,
                               const QString& filter) {
    // The handler gets the filter as the caller wrote it, before any conversion.
    if (handler()) return handler()({Kind::OpenFile, caption, folder, filter});
    return QFileDialog::getOpenFileName(owner, caption, folder, qtFilter(filter));
}

QString Shell::getSaveFileName(QWidget* owner, const QString& caption, const QString& name,
                               const QString& filter) {
    if (handler()) return handler()({Kind::SaveFile, caption, name, filter});
    return QFileDialog::getSaveFileName(owner, caption, name, qtFilter(filter));
}

bool Shell::open(const QString& target) {
    // Any non-empty answer counts as success.
    if (handler()) return !handler()({Kind::Open, target, {}, {}}).isEmpty();
    if (target.isEmpty()) return false;
    const QFileInfo file(target);
    // An existing path becomes a file URL; anything else is parsed as an address.
    const QUrl url = file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

Shell::Handler Shell::setHandler(Handler h) {
    Handler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

ScriptedShell::ScriptedShell(std::vector<QString> answers) : m_answers(std::move(answers)) {
    // The handler holds this object's address, so the object must stay in place until its
    // destructor has run.
    m_previous = Shell::setHandler([this](const Shell::Call& call) {
        m_calls.push_back(call);
        if (m_next < m_answers.size()) return m_answers[m_next++];
        return call.kind == Shell::Kind::Open ? QStringLiteral("1") : QString();
    });
}

ScriptedShell::~ScriptedShell() { Shell::setHandler(std::move(m_previous)); }

}  // namespace platform::ui

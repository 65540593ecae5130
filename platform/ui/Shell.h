#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace platform::ui {

// The desktop's services the windows call: the folder browser, the file open and save dialogs,
// and the shell's "open" verb for documents and addresses. Each goes through one replaceable
// handler, so tests answer them without a display.
class Shell {
public:
    // The chosen folder, or empty when the user cancelled.
    static QString browseForFolder(QWidget* owner, const QString& title);
    // The chosen file, or empty when cancelled. filter as in "CSV Files (*.csv)".
    static QString getOpenFileName(QWidget* owner, const QString& caption, const QString& folder,
                                   const QString& filter);
    static QString getSaveFileName(QWidget* owner, const QString& caption, const QString& name,
                                   const QString& filter);
    // Opens a file or an address ("http:", "mailto:", ...) with the desktop's opener.
    static bool open(const QString& target);

    enum class Kind { BrowseFolder, OpenFile, SaveFile, Open };
    struct Call {
        Kind kind;
        QString caption;  // title or caption; the target for Open
        QString initial;  // folder or file name given
        QString filter;
    };
    // Answers with the chosen path (BrowseFolder/OpenFile/SaveFile) or "1" for a successful Open.
    using Handler = std::function<QString(const Call&)>;
    static Handler setHandler(Handler handler);
};

// Records every shell call while it lives and answers from a script (empty answers cancel;
// once the script runs out every dialog is cancelled and every open succeeds).
class ScriptedShell {
public:
    explicit ScriptedShell(std::vector<QString> answers = {});
    ~ScriptedShell();
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;
    const std::vector<Shell::Call>& calls() const { return m_calls; }

private:
    std::vector<QString> m_answers;
    std::size_t m_next = 0;
    std::vector<Shell::Call> m_calls;
    Shell::Handler m_previous;
};

}  // namespace platform::ui

#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace platform::ui {

// The program's title: the caption of every framework message box. Programs set it at start.
void setProgramTitle(const QString& title);
QString programTitle();

// One message box as asked: text, caption, MB_* style and the owner (may be null).
struct MessageBoxCall {
    QString text;
    QString caption;
    unsigned style = 0;
    QWidget* owner = nullptr;
};

// Shows a message box and returns the button pressed (IDOK, IDCANCEL, IDYES, ...).
// An empty caption means the program's title.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style);
// The framework's form: the program's title as caption; a style without an icon gets the
// exclamation mark (OK, OK/Cancel) or the question mark (Yes/No, Yes/No/Cancel).
int AfxMessageBox(const QString& text, unsigned style = 0);

// The seam tests replace: every message box of the process goes through the handler while one
// is installed. Returns the handler it replaced (empty: the real dialog).
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Records every message box shown while it lives and answers from a script; once the script
// runs out it answers the first button of the style (OK, Abort, Yes, Retry).
class ScriptedMessageBoxes {
public:
    explicit ScriptedMessageBoxes(std::vector<int> answers = {});
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void answer(int code) { m_answers.push_back(code); }
    const std::vector<MessageBoxCall>& calls() const { return m_calls; }
    QStringList texts() const;
    void clear() { m_calls.clear(); }

private:
    std::vector<int> m_answers;
    std::size_t m_next = 0;
    std::vector<MessageBoxCall> m_calls;
    MessageBoxHandler m_previous;
};

}  // namespace platform::ui

/*
 * Runs the main window, a sheet of three pages that asks before it closes and keeps the scheduler
 * program running. A timer looks for the scheduler's window and starts the program when there is
 * none. OK, Cancel and the close commands all go through AskToClose, and while the tool page is
 * busy they are ignored, as is help.
 */
#include "Selvorant/VelkoMainSheet.h"

#include "Selvorant/MainWindowResources.h"
#include "Selvorant/VelkoMainAboutPage.h"
#include "Selvorant/VelkoMainRulePage.h"
#include "Selvorant/VelkoMainToolPage.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {
const QString kCloseQuestion = QStringLiteral("Are you sure to close Tavrin for Attachment Management?");
const QString kApplyAndCloseQuestion =
    QStringLiteral("Are you sure, you want to apply changes and close Tavrin for Attachment Management?");
}  // namespace

CVelkoMainSheet::CVelkoMainSheet()
    : PropertySheet(PRODUCT_TITLE),
      m_pRulePage((RegisterMainWindowResources(), std::make_unique<CVelkoMainRulePage>())),
      m_pToolPage(std::make_unique<CVelkoMainToolPage>()),
      m_pAboutPage(std::make_unique<CVelkoMainAboutPage>()),
      m_strProgramFolder(GetProgramFolder()) {
    AddPage(m_pRulePage.get());
    AddPage(m_pToolPage.get());
    AddPage(m_pAboutPage.get());
    onClicked(IDOK, [this] { OnOkButton(); });
    onClicked(IDCANCEL, [this] { OnCancelButton(); });
    onMessage(WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
        // Ends the sheet as Cancel does, question included.
        if (IsToolPageIdle()) dispatchCommand(IDCANCEL);
        return 0;
    });
}

CVelkoMainSheet::~CVelkoMainSheet() = default;

bool CVelkoMainSheet::IsToolPageIdle() const { return m_pToolPage->m_bIdle == 1; }

bool CVelkoMainSheet::OnInitDialog() {
    PropertySheet::OnInitDialog();
    setWindowIcon(Resources::icon(IDR_MAINFRAME));
    SetTimer(IDT_SCHEDULER_WATCH, SCHEDULER_WATCH_PERIOD_MS);
    return true;
}

void CVelkoMainSheet::OnTimer(unsigned id) {
    // The window caption is the only sign looked for, so CAPTION_SCHEDULER must match the
    // scheduler's title or each tick tries to start it again.
    if (platform::win::FindWindowW(QString(), CAPTION_SCHEDULER) == 0) StartSchedulerProgram();
    PropertySheet::OnTimer(id);
}

bool CVelkoMainSheet::AskToClose(const QString& question) {
    if (MessageBox(question, PRODUCT_TITLE, MB_YESNO | MB_ICONINFORMATION) != IDYES) return false;
    // Stops the watch so that no tick starts the scheduler while the sheet closes. A caller whose
    // sheet stays open has to set the timer again, as OnOkButton does.
    KillTimer(IDT_SCHEDULER_WATCH);
    return true;
}

void CVelkoMainSheet::OnOkButton() {
    if (!IsToolPageIdle()) return;
    QWidget* apply = GetDlgItem(ID_APPLY_NOW);
    // An enabled Apply button stands for unsaved changes and selects the question; a missing
    // button counts as none.
    const bool applyEnabled = apply && apply->isEnabled();
    if (!AskToClose(applyEnabled ? kApplyAndCloseQuestion : kCloseQuestion)) return;
    pressOk();
    // A page that refused to apply keeps the sheet open, and with it the watch.
    if (!ended()) SetTimer(IDT_SCHEDULER_WATCH, SCHEDULER_WATCH_PERIOD_MS);
}

void CVelkoMainSheet::OnCancelButton() {
    if (!IsToolPageIdle()) return;
    if (AskToClose(kCloseQuestion)) pressCancel();
}

void CVelkoMainSheet::OnSysCommand(unsigned command) {
    // Tested ahead of the command, so a busy tool page holds back other system commands too, not
    // just closing.
    if (!IsToolPageIdle()) return;
    if (command != SC_CLOSE) {
        PropertySheet::OnSysCommand(command);
        return;
    }
    if (AskToClose(kCloseQuestion)) pressCancel();
}

unsigned CVelkoMainSheet::HelpTopic(unsigned helpContext) {
    // For example, 0x20082 gives 2003 and 0x2008C gives 2000, while 0x2008D gives 0, for which
    // HtmlHelp opens nothing.
    if (helpContext >= 0x20081 && helpContext <= 0x20083) return 2003;
    if (helpContext >= 0x20084 && helpContext <= 0x2008C) return 2000;
    return 0;
}

void CVelkoMainSheet::HtmlHelp(quintptr data, unsigned command) {
    if (!IsToolPageIdle()) return;
    const unsigned topic = HelpTopic(unsigned(data));
    if (topic == 0) return;
    CallHtmlHelp(window(), helpFile(), command, topic);
}

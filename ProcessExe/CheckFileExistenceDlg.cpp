/*
 * Asks the user about a file that was not found and leaves the answer in the dialog's public
 * fields for the caller. The path must be set before the dialog runs, because initialisation
 * builds the question from it, and a located file then replaces it. Both ways of skipping end with
 * IDCANCEL, so only the choice field tells them apart.
 */
#include "ProcessExe/CheckFileExistenceDlg.h"

#include <QFileInfo>

#include "common/control/ControlProtocol.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;

namespace {

int RegisterTemplate() {
    DialogTemplate t;
    t.id = IDD_CHECK_FILE_EXISTENCE;
    t.caption = PRODUCT_TITLE;
    t.dlu = QSize(227, 97);
    t.controls = {
        {IDC_FILE_MISSING_TEXT, ControlKind::Static, QString(), QRect(7, 17, 213, 52), 0},
        {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(7, 76, 50, 14), 0},
        {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(92, 76, 50, 14), 0},
        {IDC_NO_TO_ALL, ControlKind::PushButton, QStringLiteral("No to All"), QRect(170, 76, 50, 14), 0},
    };
    registerTemplate(t);
    return t.id;
}

// Chart files, worksheet files, data files, all files.
const QString kLocateFilter =
    QStringLiteral("Chart Files (*.xlc);;Worksheet Files (*.xls);;Data Files (*.xlc *.xls);;All Files (*.*)");

}  // namespace

CCheckFileExistenceDlg::CCheckFileExistenceDlg()
    : Dialog([] {
          // The static makes registration happen once, at the first construction, and before the
          // base class receives the template id.
          static const int id = RegisterTemplate();
          return id;
      }()) {
    onClicked(IDC_NO_TO_ALL, [this] { OnNoToAll(); });
}

bool CCheckFileExistenceDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetDlgItemText(
        IDC_FILE_MISSING_TEXT,
        QStringLiteral("File \"") + path + QStringLiteral("\" not exist. Do you want to locate this file."));
    return true;
}

void CCheckFileExistenceDlg::OnOK() {
    const QString chosen = Shell::getOpenFileName(this, QString(), QString(), kLocateFilter);
    // Returning early leaves path, file name and choice untouched.
    if (chosen.isEmpty()) return;
    path = chosen;
    fileName = QFileInfo(chosen).fileName();
    choice = MISSING_FILE_LOCATED;
    EndDialog(IDOK);
}

void CCheckFileExistenceDlg::OnCancel() {
    choice = MISSING_FILE_SKIP;
    EndDialog(IDCANCEL);
}

void CCheckFileExistenceDlg::OnNoToAll() {
    choice = MISSING_FILE_SKIP_ALL;
    EndDialog(IDCANCEL);
}

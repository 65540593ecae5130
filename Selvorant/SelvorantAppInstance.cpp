/*
 * Runs the program's whole life in one call: create the session, log on, show the main sheet
 * modally, tear the session down.
 */
#include "Selvorant/SelvorantApp.h"
#include "Selvorant/VelkoMainSheet.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

bool CSelvorantApp::InitInstance() {
    m_pOutlookFile = std::make_unique<COrbanelOutlookFile>();
    if (!m_pOutlookFile->Logon(m_strLogonMessage)) {
        AfxMessageBox(m_strLogonMessage, MB_OK);
    } else {
        CVelkoMainSheet sheet;
        Dialog::setMainWindow(&sheet);
        sheet.DoModal();
        // The sheet is a local, so the main window pointer is cleared before the sheet is
        // destroyed.
        Dialog::setMainWindow(nullptr);
    }
    // Reached after a failed logon too.
    m_pOutlookFile->Logoff();
    m_pOutlookFile.reset();
    return false;
}

/*
 * Edits a size range in two number boxes with spin controls. Each change is read into the members,
 * clamped and written back, and OK compares the two values before closing.
 */
#include "Selvorant/DlgFileSize.h"

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

CDlgFileSize::CDlgFileSize(QWidget* parent) : Dialog((RegisterRuleWindowTemplates(), IDD_FILE_SIZE), parent) {
    onCommand(IDC_MIN_SIZE, EN_CHANGE, [this] { OnMinChanged(); });
    onCommand(IDC_MAX_SIZE, EN_CHANGE, [this] { OnMaxChanged(); });
}

CDlgFileSize::~CDlgFileSize() = default;

void CDlgFileSize::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_MIN_SPIN, m_spinMin);
    dx.Control(IDC_MAX_SPIN, m_spinMax);
    dx.Text(IDC_MIN_SIZE, m_nMinSizeKb);
    dx.Text(IDC_MAX_SIZE, m_nMaxSizeKb);
}

bool CDlgFileSize::OnInitDialog() {
    Dialog::OnInitDialog();
    m_spinMin->SetRange32(0, int(kLargestSizeKb));
    m_spinMax->SetRange32(1, int(kLargestSizeKb));
    // Until this is set the change handlers return at once, so filling the boxes during
    // initialisation does not run the clamping.
    m_bReady = 1;
    return true;
}

void CDlgFileSize::OnMinChanged() {
    if (m_bReady != 1) return;
    UpdateData(true);
    if (m_nMinSizeKb > kLargestSizeKb) m_nMinSizeKb = kLargestSizeKb;
    UpdateData(false);
}

void CDlgFileSize::OnMaxChanged() {
    if (m_bReady != 1) return;
    UpdateData(true);
    // An entry of 0 becomes 1 and 104857601 becomes 104857600, matching the spin range.
    if (m_nMaxSizeKb > kLargestSizeKb)
        m_nMaxSizeKb = kLargestSizeKb;
    else if (m_nMaxSizeKb == 0)
        m_nMaxSizeKb = 1;
    UpdateData(false);
}

void CDlgFileSize::OnOK() {
    UpdateData(true);
    // Equal values pass, so a range of 5 to 5 is accepted.
    if (m_nMaxSizeKb < m_nMinSizeKb) {
        AfxMessageBox(QStringLiteral("The minimum file size should not be greater than maximum file size."),
                      MB_ICONINFORMATION);
        return;
    }
    Dialog::OnOK();
}

void CDlgFileSize::GetSizeTexts(QString& minimum, QString& maximum) const {
    // The upper limit fits in 32 signed bits, so a clamped value stays positive.
    minimum = QString::number(std::int32_t(m_nMinSizeKb));
    maximum = QString::number(std::int32_t(m_nMaxSizeKb));
}

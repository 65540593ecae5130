#include "Selvorant/VelkoRuleArchivePage.h"

#include <algorithm>
#include <initializer_list>

#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoDateFormat.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "common/control/PasswordScrambler.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {

const QString kReceivedDate = QStringLiteral("Message Received Date");
const QString kDefaultDateFormat = QStringLiteral("dd/mm/yyyy");
constexpr int kPasswordMin = 3;
constexpr int kPasswordMax = 10;

QString typeMessage(const QString& offending, const QString& detail) {
    return QStringLiteral("Incorrect file Type \"") + offending + QStringLiteral("\" \n") + detail;
}

QString leftTrimmed(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace()) ++start;
    return text.mid(start);
}

}  // namespace

CVelkoRuleArchivePage::CVelkoRuleArchivePage() : CPropertyPageExGen(IDD_ARCHIVE_PAGE, IDB_BANNER_ARCHIVE) {
    AddRuleWizardSteps();
    onClicked(IDC_DO_NOT_COMPRESS, [this] { OnCompressClicked(0); });
    onClicked(IDC_COMPRESS, [this] { OnCompressClicked(1); });
    onClicked(IDC_PROTECT, [this] { ProtectEnabling(); });
    onClicked(IDC_SINGLE_ZIP, [this] { ZipNameEnabling(); });
    onCommand(IDC_ZIP_NAME, CBN_SELCHANGE, [this] { ZipNameChanged(); });
    onClicked(IDC_DATE_FORMAT, [this] {
        CVelkoDateFormat chooser(this);
        chooser.m_strDatePattern = m_strDateFormat;
        if (chooser.DoModal() == IDOK) m_strDateFormat = chooser.GetDatePattern();
    });
    onCommand(IDC_PASSWORD, EN_MAXTEXT, [this] {
        MessageBox(QStringLiteral("Length of password should be less than ") +
                       QString::asprintf("%d", kPasswordMax) + QStringLiteral(" characters."),
                   QString(), MB_OK | MB_ICONINFORMATION);
    });
    // Clamped only once the user leaves the field, so that several digits can be typed.
    onCommand(IDC_MIN_COMPRESS_SIZE, EN_KILLFOCUS, [this] {
        if (m_bInitialised && isVisible() && UpdateData(true)) ClampMinSize();
    });
}

CVelkoRuleArchivePage::~CVelkoRuleArchivePage() = default;

void CVelkoRuleArchivePage::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_DATE_FORMAT, m_btnDateFormat);
    dx.Radio(IDC_DO_NOT_COMPRESS, m_nCompress);
    dx.Check(IDC_SINGLE_ZIP, m_bSingleZip);
    dx.Control(IDC_ZIP_NAME, m_cmbZipName);
    dx.CBString(IDC_ZIP_NAME, m_strZipNameVariable);
    dx.Text(IDC_PASSWORD, m_strPassword);
    dx.Text(IDC_CONFIRM_PASSWORD, m_strConfirmPassword);
    dx.Check(IDC_PROTECT, m_bProtect);
    dx.Text(IDC_MIN_COMPRESS_SIZE, m_nMinSize);
    dx.Text(IDC_EXCLUDED_TYPES, m_strExcludedTypes);
    dx.Control(IDC_MIN_COMPRESS_SPIN, m_spinMinSize);
    dx.Text(IDC_ZIP_SAMPLE, m_strZipSample);
}

bool CVelkoRuleArchivePage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    for (const char* name : {"Message Sender Name", "Message Sender Email", "Message Received Date",
                             "Message Subject", "Message Subject Without RE or FW"})
        m_cmbZipName->AddString(QString::fromLatin1(name));
    m_cmbZipName->SetCurSel(0);
    // The password is masked in both edits whatever the template says.
    for (int id : std::initializer_list<int>{IDC_PASSWORD, IDC_CONFIRM_PASSWORD})
        if (auto* edit = item<Edit>(id)) edit->SetPassword(true);
    if (auto* sample = item<Edit>(IDC_ZIP_SAMPLE)) sample->setFrame(false);
    LoadFromRule();
    CompressEnabling();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 4;
    CreateStepLabels();
    m_spinMinSize->SetRange32(int(kMinSizeLow), int(kMinSizeHigh));
    m_bInitialised = 1;
    m_btnDateFormat->SetImage(IDI_DATE_FORMAT);
    m_btnDateFormat->SetTooltip(QStringLiteral("Select date format"));
    return true;
}

bool CVelkoRuleArchivePage::OnSetActive() {
    CVelkoRuleSheet* owner = RuleSheetOf(this);
    if (owner->GetPageReload(this) == 1) {
        LoadFromRule();
        CompressEnabling();
    }
    const auto* target = qobject_cast<Dialog*>(owner->GetPage(2));
    m_strTargetSample = target ? target->GetDlgItemText(IDC_FOLDER_SAMPLE) : QString();
    RebuildZipSample();
    if (m_strDateFormat.isEmpty()) m_strDateFormat = kDefaultDateFormat;
    return CPropertyPageExGen::OnSetActive();
}

void CVelkoRuleArchivePage::LoadFromRule() {
    m_nCompress = 0;
    m_bSingleZip = 0;
    m_strZipNameVariable.clear();
    m_strPassword.clear();
    m_strConfirmPassword.clear();
    m_strExcludedTypes.clear();
    m_bProtect = 0;
    m_nMinSize = kMinSizeLow;
    m_strDateFormat = kDefaultDateFormat;
    std::int32_t minSize = std::int32_t(kMinSizeLow);
    m_nCompress = RuleSheetOf(this)->m_ruleInfo.archivePage.GetFields(m_strDateFormat, m_strZipNameVariable,
                                                                      m_strPassword, m_strConfirmPassword,
                                                                      minSize, m_strExcludedTypes);
    m_nMinSize = std::uint32_t(std::max<std::int32_t>(minSize, 0));
    if (m_nCompress == 0) m_strExcludedTypes.clear();
    m_bSingleZip = m_strZipNameVariable.isEmpty() ? 0 : 1;
    m_bProtect = !m_strPassword.isEmpty() && !m_strConfirmPassword.isEmpty() ? 1 : 0;
    if (m_strDateFormat.isEmpty()) m_strDateFormat = kDefaultDateFormat;
    UpdateData(false);
}

void CVelkoRuleArchivePage::OnCompressClicked(std::int32_t choice) {
    m_nCompress = choice;
    UpdateData(true);
    CompressEnabling();
    ZipNameEnabling();
    RebuildZipSample();
}

void CVelkoRuleArchivePage::CompressEnabling() {
    const bool on = m_nCompress == 1;
    for (int id : std::initializer_list<int>{IDC_PROTECT, IDC_ZIP_SAMPLE_LABEL, IDC_ZIP_SAMPLE,
                                             IDC_EXCLUDED_LABEL, IDC_MIN_COMPRESS_SIZE, IDC_MIN_COMPRESS_SPIN,
                                             IDC_MIN_COMPRESS_KB, IDC_MIN_COMPRESS_LABEL, IDC_EXCLUDED_TYPES,
                                             IDC_SINGLE_ZIP, IDC_EXCLUDED_EXAMPLE})
        EnableDlgItem(id, on);
    ZipNameEnabling();
    ProtectEnabling();
}

void CVelkoRuleArchivePage::ZipNameEnabling() {
    QWidget* single = GetDlgItem(IDC_SINGLE_ZIP);
    const bool on = IsDlgButtonChecked(IDC_SINGLE_ZIP) == 1 && ownEnabled(single) && m_nCompress == 1;
    EnableDlgItem(IDC_ZIP_NAME, on);
    if (on)
        ZipNameChanged();
    else
        EnableDlgItem(IDC_DATE_FORMAT, false);
}

void CVelkoRuleArchivePage::ProtectEnabling() {
    const bool on = IsDlgButtonChecked(IDC_PROTECT) == 1 && ownEnabled(GetDlgItem(IDC_PROTECT));
    for (int id : std::initializer_list<int>{IDC_PASSWORD_LABEL, IDC_PASSWORD, IDC_CONFIRM_LABEL,
                                             IDC_CONFIRM_PASSWORD})
        EnableDlgItem(id, on);
}

void CVelkoRuleArchivePage::ZipNameChanged() {
    EnableDlgItem(IDC_DATE_FORMAT, m_cmbZipName->currentText() == kReceivedDate);
    RebuildZipSample();
}

void CVelkoRuleArchivePage::RebuildZipSample() {
    UpdateData(true);
    // The target sample already ends with its separator when it is not empty.
    if (m_bSingleZip)
        m_strZipSample =
            m_strTargetSample + QLatin1Char('%') + m_cmbZipName->currentText() + QStringLiteral("%.zip/");
    else
        m_strZipSample = m_strTargetSample + QStringLiteral("%FileName%.zip/");
    UpdateData(false);
}

void CVelkoRuleArchivePage::ClampMinSize() {
    const std::uint32_t clamped = std::clamp(m_nMinSize, kMinSizeLow, kMinSizeHigh);
    if (clamped != m_nMinSize || GetDlgItemText(IDC_MIN_COMPRESS_SIZE) != QString::number(clamped)) {
        m_nMinSize = clamped;
        SetDlgItemText(IDC_MIN_COMPRESS_SIZE, QString::number(clamped));
    }
}

QString CVelkoRuleArchivePage::CheckExcludedFileTypes(const QString& types) {
    const QString general = QStringLiteral("Please provide file type as: <*.txt>");
    QString rest = types;
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(QLatin1Char('<'));
        const qsizetype close = rest.indexOf(QLatin1Char('>'));
        if (open >= 0) {
            const QString before = rest.left(open).trimmed();
            if (!before.isEmpty()) return typeMessage(before, general);
        }
        if (open < 0 || close < 0 || close < open) return typeMessage(rest, general);
        const QString inner = leftTrimmed(rest.mid(open + 1, close - open - 1));
        if (inner.size() <= 2 || !inner.startsWith(QLatin1String("*."))) return typeMessage(inner, general);
        const QString extension = inner.mid(2);
        for (QChar c : QStringLiteral("\\/:*?\"<>|"))
            if (extension.contains(c))
                return typeMessage(inner, QStringLiteral("A file type cannot contain any of the following "
                                                         "characters: \r\n\\/:*?\"<>|"));
        if (extension.endsWith(QLatin1Char('.')))
            return typeMessage(
                inner, QStringLiteral("Please do not put \" . \"  between file extension and  \">\"."));
        if (extension.endsWith(QLatin1Char(' ')))
            return typeMessage(
                inner,
                QStringLiteral("Please do not leave any \" space \" between file extension and  \">\"."));
        rest = rest.mid(close + 1).trimmed();
    }
    return {};
}

LRESULT CVelkoRuleArchivePage::OnWizardNext() {
    if (!UpdateData(true)) return -1;
    ClampMinSize();
    QString message = CheckExcludedFileTypes(m_nCompress == 1 ? m_strExcludedTypes : QString());
    bool focusPassword = false;
    if (message.isEmpty() && m_nCompress == 1 && m_bProtect == 1) {
        if (m_strPassword.isEmpty())
            message = QStringLiteral("Please enter password.");
        else if (m_strConfirmPassword.isEmpty())
            message = QStringLiteral("Please enter confirm password.");
        else if (m_strPassword.size() < kPasswordMin || m_strPassword.size() > kPasswordMax)
            message = QStringLiteral("Password should contain minimum ") +
                      QString::asprintf("%d", kPasswordMin) + QStringLiteral(" or maximum ") +
                      QString::asprintf("%d", kPasswordMax) + QStringLiteral(" characters.");
        else if (m_strPassword != m_strConfirmPassword)
            message = QStringLiteral("Passwords do not match, please try again.");
        // The archiver refuses such a password, so the rule would never zip anything.
        else if (!PasswordScrambler::KeepsPassword(m_strPassword)) {
            message =
                QStringLiteral("The password can hold only plain ASCII letters, digits, blanks and signs.");
            focusPassword = true;
        }
    }
    if (!message.isEmpty()) {
        MessageBox(message, QString(), MB_OK | MB_ICONINFORMATION);
        if (focusPassword) GetDlgItem(IDC_PASSWORD)->setFocus();
        return -1;
    }
    CVelkoRuleSheet* owner = RuleSheetOf(this);
    ST_ARCHIVE_PAGE& archive = owner->m_ruleInfo.archivePage;
    archive.compress = m_nCompress;
    if (m_nCompress == 1) {
        archive.dateFormat = m_cmbZipName->currentText() == kReceivedDate ? m_strDateFormat : QString();
        archive.zipNameVariable = m_bSingleZip ? m_strZipNameVariable : QString();
        archive.zipPassword = m_bProtect ? m_strPassword : QString();
        archive.minSizeKb = std::int32_t(m_nMinSize);
        archive.excludedFileTypes = m_strExcludedTypes;
    }
    owner->SetPageReload(0, this);
    return 0;
}

/*
 * Keeps a combo box of fixed date patterns and a sample text in step. Opening the dialog fills the
 * list and selects the entry equal to m_strDatePattern. After that, a selection change goes
 * through UpdateSample, which reads the pattern out of the control, formats m_timeSample with it
 * and writes the sample back. The moment is held in a member, so samples differ by pattern only.
 */
#include "Selvorant/VelkoDateFormat.h"

#include "Selvorant/RuleTemplates.h"
#include "common/engine/DateFormat.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {
// The runtime's time formatting writes at most this many characters.
constexpr int kSampleLimit = 256;
}  // namespace

// The comma operator registers the templates before the base constructor is handed
// IDD_DATE_FORMAT.
CVelkoDateFormat::CVelkoDateFormat(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_DATE_FORMAT), parent) {
    onCommand(IDC_DATE_PATTERN, CBN_SELCHANGE, [this] { UpdateSample(); });
}

CVelkoDateFormat::~CVelkoDateFormat() = default;

const QStringList& CVelkoDateFormat::Patterns() {
    static const QStringList patterns = {
        QStringLiteral("dd/mm/yyyy"),
        QStringLiteral("dd/mm/yy"),
        QStringLiteral("mm/dd/yyyy"),
        QStringLiteral("mm/dd/yy"),
        QStringLiteral("dd bb,aa,yyyy"),
        QStringLiteral("dd bb,aa,yy"),
        QStringLiteral("aa,dd bb,yyyy"),
        QStringLiteral("aa,dd bb,yy"),
        QStringLiteral("dd BB,AA,yyyy"),
        QStringLiteral("dd BB,AA,yy"),
        QStringLiteral("AA,dd BB,yyyy"),
        QStringLiteral("AA,dd BB,yy"),
        QStringLiteral("dd/mm/yyyy  HH:MM:SS"),
        QStringLiteral("dd/mm/yy  HH:MM:SS"),
        QStringLiteral("mm/dd/yyyy  HH:MM:SS"),
        QStringLiteral("mm/dd/yy  HH:MM:SS"),
        QStringLiteral("dd bb,aa,yyyy  HH:MM:SS"),
        QStringLiteral("dd bb,aa,yy  HH:MM:SS"),
        QStringLiteral("aa,dd bb,yyyy HH:MM:SS"),
        QStringLiteral("aa,dd bb,yy  HH:MM:SS"),
        QStringLiteral("dd BB,AA,yyyy  HH:MM:SS"),
        QStringLiteral("dd BB,AA,yy  HH:MM:SS"),
        QStringLiteral("AA,dd BB,yyyy  HH:MM:SS"),
        QStringLiteral("AA,dd BB,yy  HH:MM:SS"),
    };
    return patterns;
}

void CVelkoDateFormat::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_DATE_PATTERN, m_comboDatePattern);
    dx.CBString(IDC_DATE_PATTERN, m_strDatePattern);
    dx.Text(IDC_DATE_SAMPLE, m_strSample);
}

bool CVelkoDateFormat::OnInitDialog() {
    Dialog::OnInitDialog();
    const QStringList& patterns = Patterns();
    for (int i = 0; i < patterns.size(); ++i) m_comboDatePattern->InsertString(i, patterns[i]);
    // The match is on the whole text, spaces included. An unlisted preset gives -1 and opens on
    // row 0, and UpdateSample then reads that row's pattern into m_strDatePattern.
    const int index = int(patterns.indexOf(m_strDatePattern));
    m_comboDatePattern->SetCurSel(index < 0 ? 0 : index);
    UpdateSample();
    return true;
}

void CVelkoDateFormat::UpdateSample() {
    UpdateData(true);
    // Taken before the write-back: "dd/mm/yy" in row 1 also begins row 0's "dd/mm/yyyy", so
    // without the saved index the selection would jump to row 0.
    const int index = m_comboDatePattern->GetCurSel();
    QString text = FormatTimeCodes(DatePatternToTimeCodes(m_strDatePattern), m_timeSample.toDateTime());
    text.truncate(kSampleLimit);
    // As a file name would carry it.
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    // A formatted 05/03/2024 14:07:09 ends up as 05_03_2024 14_07_09.
    text.replace(QLatin1Char(':'), QLatin1Char('_'));
    for (QChar dropped : {u'*', u'?', u'<', u'>', u'|'}) text.remove(dropped);
    text.replace(QLatin1Char('"'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    m_strSample = text;
    UpdateData(false);
    // Writing the pattern back selects the first entry it begins; the chosen one is meant.
    m_comboDatePattern->SetCurSel(index);
}

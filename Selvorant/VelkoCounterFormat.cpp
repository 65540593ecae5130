/*
 * Lets the user choose one of a fixed list of printf-style number formats in a combo box. The
 * format travels as text in a member, which the caller can preset and which the data exchange ties
 * to the combo box.
 */
#include "Selvorant/VelkoCounterFormat.h"

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

CVelkoCounterFormat::CVelkoCounterFormat(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_COUNTER_FORMAT), parent) {}

CVelkoCounterFormat::~CVelkoCounterFormat() = default;

const QStringList& CVelkoCounterFormat::Formats() {
    // Built on the first call and then shared; for example, "%04d" writes 7 as 0007.
    static const QStringList formats = {QStringLiteral("%02d"), QStringLiteral("%02x"),
                                        QStringLiteral("%04d"), QStringLiteral("%04x"),
                                        QStringLiteral("%08d"), QStringLiteral("%08x")};
    return formats;
}

void CVelkoCounterFormat::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_COUNTER_FORMAT, m_comboCounterFormat);
    dx.CBString(IDC_COUNTER_FORMAT, m_strCounterFormat);
}

bool CVelkoCounterFormat::OnInitDialog() {
    Dialog::OnInitDialog();
    const QStringList& formats = Formats();
    for (int i = 0; i < formats.size(); ++i) m_comboCounterFormat->InsertString(i, formats[i]);
    const int index = m_comboCounterFormat->FindStringExact(-1, m_strCounterFormat);
    // A preset that is not in the list, or an empty one, falls back to the first entry, "%02d".
    m_comboCounterFormat->SetCurSel(index == CB_ERR ? 0 : index);
    return true;
}

/*
 * Runs the counter and date format choosers with a scripted user and checks which entry a preset
 * opens on, what the sample line shows and what comes back after OK. The preset and the sample
 * time are set on the chooser before run opens it, and the result is read after run returns.
 */
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoCounterFormat.h"
#include "Selvorant/VelkoDateFormat.h"

using namespace platform::ui;
using platform::com::OleDateTime;

namespace {
template <class D>
int run(D& dialog, std::function<void(D&)> user) {
    // The script must end the dialog itself, with OK or Cancel, for DoModal to return.
    ScriptedModalRuns runs({[&](Dialog& d) {
        d.show();
        user(static_cast<D&>(d));
    }});
    return dialog.DoModal();
}
}  // namespace

TEST(CounterFormat, OpensOnThePresetIgnoringCaseElseTheFirst) {
    struct Case {
        const char *preset, *selected;
    };
    // %08X finds %08x, and the list's own spelling is what comes back. %5d is not in the list, so
    // it opens on the first entry, %02d, as an empty preset does.
    const Case cases[] = {{"%04d", "%04d"}, {"%08X", "%08x"}, {"%5d", "%02d"}, {"", "%02d"}};
    for (const Case& c : cases) {
        CVelkoCounterFormat chooser;
        chooser.m_strCounterFormat = QString::fromLatin1(c.preset);
        const int result = run<CVelkoCounterFormat>(chooser, [&](CVelkoCounterFormat& d) {
            EXPECT_EQ(d.m_comboCounterFormat->count(), 6);
            EXPECT_EQ(d.m_comboCounterFormat->currentText(), QString::fromLatin1(c.selected)) << c.preset;
            press(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(chooser.GetCounterFormat(), QString::fromLatin1(c.selected)) << c.preset;
    }
}

TEST(DateFormat, OpensOnTheExactPatternAndKeepsItSelectedAfterTheSample) {
    struct Case {
        const char* preset;
        int index;
    };
    // DD/MM/YYYY in capitals leads to index 0, where the empty preset also lands.
    const Case cases[] = {{"dd/mm/yy", 1}, {"DD/MM/YYYY", 0}, {"aa,dd bb,yyyy HH:MM:SS", 18}, {"", 0}};
    for (const Case& c : cases) {
        CVelkoDateFormat chooser;
        chooser.m_strDatePattern = QString::fromLatin1(c.preset);
        const int result = run<CVelkoDateFormat>(chooser, [&](CVelkoDateFormat& d) {
            EXPECT_EQ(d.m_comboDatePattern->count(), 24);
            EXPECT_EQ(d.m_comboDatePattern->currentIndex(), c.index) << c.preset;
            press(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(chooser.GetDatePattern(), CVelkoDateFormat::Patterns()[c.index]) << c.preset;
    }
}

TEST(DateFormat, TheSampleShowsTheChoiceAsAFileNameCarriesIt) {
    struct Case {
        int index;
        const char* sample;
    };
    // The time is 5 March 2009, 14:07:09. A Windows file name cannot hold slashes or colons, so
    // the parts are joined by underscores, as in 14_07_09, while commas and blanks stay.
    const Case cases[] = {
        {12, "05_03_2009  14_07_09"},
        {19, "Thu,05 Mar,09  14_07_09"},
        {10, "Thursday,05 March,2009"},
        {3, "03_05_09"},
    };
    CVelkoDateFormat chooser;
    chooser.m_timeSample = OleDateTime(2009, 3, 5, 14, 7, 9);
    run<CVelkoDateFormat>(chooser, [&](CVelkoDateFormat& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_DATE_SAMPLE), "05_03_2009");
        for (const Case& c : cases) {
            d.m_comboDatePattern->setFocus();
            // Puts the box one entry above the wanted one, so that the Down key makes the choice:
            // a combo box sends its activated signal for a key press but not for an index set in
            // code.
            d.m_comboDatePattern->setCurrentIndex(c.index - 1);
            QTest::keyClick(d.m_comboDatePattern, Qt::Key_Down);  // the user's choice
            EXPECT_EQ(d.m_comboDatePattern->currentIndex(), c.index);
            EXPECT_EQ(d.GetDlgItemText(IDC_DATE_SAMPLE), QString::fromLatin1(c.sample)) << c.index;
        }
        press(d, IDCANCEL);
    });
}

TEST(DateFormat, CancelReturnsNothing) {
    CVelkoDateFormat chooser;
    chooser.m_strDatePattern = QStringLiteral("dd/mm/yy");
    const int result = run<CVelkoDateFormat>(chooser, [&](CVelkoDateFormat& d) {
        d.m_comboDatePattern->setFocus();
        // Moves on from entry 1, so that Cancel is pressed on a changed dialog.
        QTest::keyClick(d.m_comboDatePattern, Qt::Key_Down);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

/*
 * Checks what the wizard's page base class draws around a page: the nine step labels and the
 * banner. StepPage stands in for a real page and builds its labels while it is initialised. The
 * tests then look the labels up by their control IDs, 1 to 9, and compare captions, places,
 * colours and fonts, or compare single pixels of the drawn page with the banner bitmap.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Selvorant/PropertyPageExGen.h"
#include "Selvorant/RuleTemplates.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {

// A page with the wizard's steps, made as a child window the way a sheet makes it.
struct StepPage : CPropertyPageExGen {
    StepPage(int banner, int step) : CPropertyPageExGen(IDD_TARGET_PAGE, banner), step(step) {
        AddRuleWizardSteps();
    }
    bool OnInitDialog() override {
        // The base class sets the page up first. The step must be set before CreateStepLabels,
        // which marks the current label by it.
        CPropertyPageExGen::OnInitDialog();
        m_nBannerHeight = 70;
        m_nCurrentStep = step;
        CreateStepLabels();
        return true;
    }
    // Only direct children with IDs 1 to 9 count, so other static texts of the page are left out.
    int labelWindows() const {
        int n = 0;
        for (QObject* child : children())
            if (auto* label = qobject_cast<StaticText*>(child);
                label && controlId(label) >= 1 && controlId(label) <= 9)
                ++n;
        return n;
    }
    int step;
};

}  // namespace

// Create has already built the labels through OnInitDialog. The second call must replace them:
// adding to them would give 18.
TEST(PageBase, BuildingTheLabelsAgainLeavesNineLabels) {
    RegisterRuleWindowTemplates();
    StepPage page(IDB_BANNER_TARGET, 3);
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(page.labelWindows(), 9);
    EXPECT_EQ(page.CreateStepLabels(), 1);
    EXPECT_EQ(page.labelWindows(), 9);
    const char* const captions[] = {"General Settings",    "Source of Message", "Target Folder",
                                    "Archive Attachments", "File Renaming",     "Filter Attachments",
                                    "Action on Message",   "Scheduling",        "Additional Settings"};
    for (int n = 1; n <= 9; ++n) {
        auto* label = page.item<StaticText>(n);
        ASSERT_NE(label, nullptr) << n;
        EXPECT_EQ(label->text(), QString::fromLatin1(captions[n - 1]));
        // The labels stand 30 pixels apart: label 1 is at 30, label 3 at 90 and label 9 at 270.
        EXPECT_EQ(label->geometry(), QRect(15, 30 + 30 * (n - 1), 145, 20)) << n;
        const bool current = n == 3;
        EXPECT_EQ(
            label->palette().color(QPalette::WindowText),
            current ? CPropertyPageExGen::CurrentStepTextColour() : CPropertyPageExGen::StepTextColour());
        EXPECT_EQ(label->font() == page.font(), current)
            << n << ": only the current step keeps the page's font";
    }
}

// Step 0 matches none of the labels 1 to 9, so none is marked as current.
TEST(PageBase, WithoutACurrentStepEveryLabelLooksTheSame) {
    RegisterRuleWindowTemplates();
    StepPage page(IDB_BANNER_TARGET, 0);
    ASSERT_TRUE(page.Create());
    for (int n = 1; n <= 9; ++n) {
        auto* label = page.item<StaticText>(n);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), CPropertyPageExGen::StepTextColour());
        EXPECT_NE(label->font(), page.font());
        EXPECT_EQ(label->font().pointSize(), 8);
    }
}

TEST(PageBase, ThePageHidesTheSheetsHeaderAndPaintsItsBannerOnly) {
    RegisterRuleWindowTemplates();
    StepPage withBanner(IDB_BANNER_TARGET, 3);
    // Banner 0 means none; this page is the counterpart for the pixel checks.
    StepPage without(0, 3);
    EXPECT_TRUE(withBanner.m_psp.dwFlags & PSP_HIDEHEADER);
    for (StepPage* page : {&withBanner, &without}) {
        ASSERT_TRUE(page->Create());
        page->resize(675, 426);
    }
    const QImage banner = Resources::bitmap(IDB_BANNER_TARGET).toImage();
    const QPoint inBanner(300, 40);
    // The banner starts at x 164, so the page's point (300, 40) is the bitmap's (136, 40).
    EXPECT_EQ(withBanner.grab().toImage().pixel(inBanner), banner.pixel(inBanner - QPoint(164, 0)));
    EXPECT_NE(without.grab().toImage().pixel(inBanner), banner.pixel(inBanner - QPoint(164, 0)));
    // Row 200 lies below the banner; it is compared with the bitmap's last row, 89.
    EXPECT_NE(withBanner.grab().toImage().pixel(300, 200), banner.pixel(136, 89)) << "only 90 pixels high";
}

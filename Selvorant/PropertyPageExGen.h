// The rule editing windows: the wizard page base that draws a page's banner and its strip of
// step labels.
#pragma once

#include <QPixmap>
#include <memory>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

// One step label of a wizard page: its caption and, once the page made it, its window.
class CPropertyPageLable {
public:
    explicit CPropertyPageLable(const QString& caption);
    ~CPropertyPageLable();

    QString m_strCaption;
    QPointer<platform::ui::StaticText> m_pStatic;
};

// A wizard page that draws its own frame: the banner bitmap across the top right and, down the
// left side over the sheet's watermark, one label per wizard step with the page's own step set
// apart. Pages add the step captions in their constructors and, in their initialisation, set
// the banner height and their step and build the labels.
class CPropertyPageExGen : public platform::ui::PropertyPage {
    Q_OBJECT
public:
    // A page without a template or banner.
    CPropertyPageExGen();
    CPropertyPageExGen(int dialogId, int bannerId);
    ~CPropertyPageExGen() override;

    void AddStepLabel(const QString& caption);
    // The nine step captions of the rule wizard, in order.
    void AddRuleWizardSteps();
    // (Re)builds the label windows: ids 1 to n at (15, 30 + 30 (n - 1)), 145 by 20 pixels. The
    // other steps' labels get the small face; the current one keeps the page's font. 1 when
    // every label was made.
    int CreateStepLabels();

    bool OnInitDialog() override;

    const std::vector<std::unique_ptr<CPropertyPageLable>>& stepLabels() const { return m_arrLabels; }
    int bannerBitmapId() const { return m_nBannerId; }

    // The label colours: background, other steps' text, the current step's text.
    static QColor LabelBackground();
    static QColor StepTextColour();
    static QColor CurrentStepTextColour();

    int m_nBannerLeft = 165;
    int m_nCurrentStep = 0;
    QString m_strCurrentStepCaption;
    int m_nLabelLeft = 15;
    int m_nFirstLabelTop = 30;
    int m_nLabelSpacing = 30;
    int m_nBannerHeight = 80;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isCurrentLabel(int n, const CPropertyPageLable& label) const;

    std::vector<std::unique_ptr<CPropertyPageLable>> m_arrLabels;
    int m_nBannerId = 0;
    QPixmap m_bmpBanner;
};

/*
 * Builds and paints the frame of a wizard page. Captions are collected first, then
 * CreateStepLabels turns them into child windows numbered from 1, with isCurrentLabel choosing the
 * one to set apart. The current step and the label positions are read while the labels are built,
 * so a page sets them beforehand and builds again after a change. The banner is painted separately
 * on each repaint.
 */
#include "Selvorant/PropertyPageExGen.h"

#include <QPainter>

#include "platform/ui/Resources.h"

using namespace platform::ui;

namespace {
// The property-sheet page flag that makes the sheet draw its header above the page.
constexpr unsigned kPageHeaderFlag = 0x200;
const char* const kSteps[] = {"General Settings",    "Source of Message", "Target Folder",
                              "Archive Attachments", "File Renaming",     "Filter Attachments",
                              "Action on Message",   "Scheduling",        "Additional Settings"};
}  // namespace

CPropertyPageLable::CPropertyPageLable(const QString& caption) : m_strCaption(caption) {}

// The QPointer turns null when the window is destroyed along with its page, so the label is not
// deleted twice.
CPropertyPageLable::~CPropertyPageLable() { delete m_pStatic.data(); }

CPropertyPageExGen::CPropertyPageExGen() : CPropertyPageExGen(0, 0) {}

CPropertyPageExGen::CPropertyPageExGen(int dialogId, int bannerId)
    : PropertyPage(dialogId), m_nBannerId(bannerId) {
    m_psp.dwFlags = (m_psp.dwFlags & ~kPageHeaderFlag) | PSP_HIDEHEADER;
    if (bannerId > 0) m_bmpBanner = Resources::bitmap(bannerId);
}

CPropertyPageExGen::~CPropertyPageExGen() = default;

void CPropertyPageExGen::AddStepLabel(const QString& caption) {
    m_arrLabels.push_back(std::make_unique<CPropertyPageLable>(caption));
}

void CPropertyPageExGen::AddRuleWizardSteps() {
    for (const char* step : kSteps) AddStepLabel(QString::fromLatin1(step));
}

QColor CPropertyPageExGen::LabelBackground() { return QColor(0x1F, 0x4E, 0x8C); }
QColor CPropertyPageExGen::StepTextColour() { return QColor(0xC8, 0xD8, 0xEE); }
QColor CPropertyPageExGen::CurrentStepTextColour() { return QColor(0xFF, 0xD8, 0x4A); }

bool CPropertyPageExGen::isCurrentLabel(int n, const CPropertyPageLable& label) const {
    // A caption, when set, wins over the number; since n counts from 1, the default step 0 matches
    // no label.
    if (!m_strCurrentStepCaption.isEmpty()) return label.m_strCaption == m_strCurrentStepCaption;
    return n == m_nCurrentStep;
}

int CPropertyPageExGen::CreateStepLabels() {
    int n = 0;
    for (const std::unique_ptr<CPropertyPageLable>& label : m_arrLabels) {
        ++n;
        // A rebuild must drop the old window first, because the new one takes the same control id
        // and place.
        delete label->m_pStatic.data();
        auto* text = new StaticText;
        text->setText(label->m_strCaption);
        text->setWordWrap(false);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const bool current = isCurrentLabel(n, *label);
        if (!current) text->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
        text->setColours(current ? CurrentStepTextColour() : StepTextColour(), LabelBackground());
        const int top = m_nFirstLabelTop + m_nLabelSpacing * (n - 1);
        // A QRect made from two points includes both corners: (15, 30) to (160, 50) is 146 by 21
        // until adjusted() makes it 145 by 20.
        addControl(n, text, QRect(QPoint(m_nLabelLeft, top), QPoint(160, top + 20)).adjusted(0, 0, -1, -1));
        text->show();
        label->m_pStatic = text;
    }
    return 1;
}

bool CPropertyPageExGen::OnInitDialog() {
    PropertyPage::OnInitDialog();
    return true;
}

void CPropertyPageExGen::paintEvent(QPaintEvent* event) {
    PropertyPage::paintEvent(event);
    if (m_nBannerId == 0 || m_bmpBanner.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(m_nBannerLeft - 1, 0, m_bmpBanner, 0, 0, width(), m_nBannerHeight + 20);
}

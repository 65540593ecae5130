/*
 * Fills the About page with its version text and three links, and paints the background and the
 * picture.
 */
#include "Selvorant/VelkoMainAboutPage.h"

#include <QPainter>

#include "Selvorant/MainWindowResources.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;

// The comma expression registers the resources before the base constructor receives the dialog id;
// a call in the body would come too late.
CVelkoMainAboutPage::CVelkoMainAboutPage()
    : PropertyPage((RegisterMainWindowResources(), IDD_MAIN_ABOUT_PAGE)) {}

CVelkoMainAboutPage::~CVelkoMainAboutPage() = default;

bool CVelkoMainAboutPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    SetDlgItemText(IDC_VERSION, QStringLiteral("Version 10.09.01"));
    struct Link {
        CHyperLink* link;
        int id;
        const char* caption;
        int target;
    };
    const Link links[] = {
        {&m_linkWebsite, IDC_COMPANY_WEBSITE, "Visit Company Website", IDS_COMPANY_WEBSITE},
        {&m_linkSales, IDC_CONTACT_SALES, "Contact Sales", IDS_CONTACT_SALES},
        {&m_linkSupport, IDC_CONTACT_SUPPORT, "Contact Software Support", IDS_CONTACT_SUPPORT},
    };
    for (const Link& l : links) {
        l.link->SubclassDlgItem(l.id, this);
        l.link->SetLinkText(QString::fromLatin1(l.caption));
        l.link->SetLinkUrl(Resources::string(l.target));
    }
    return true;
}

void CVelkoMainAboutPage::paintEvent(QPaintEvent* event) {
    PropertyPage::paintEvent(event);
    QPainter painter(this);
    // Drawing into the page's whole rectangle scales the bitmap to the page size.
    painter.drawPixmap(rect(), Resources::bitmap(IDB_ABOUT_BACKGROUND));
    const QRect title = dluToPixels(QRect(7, 24, 56, 56));
    const QPixmap picture = Resources::bitmap(IDB_ABOUT_PICTURE);
    // The picture keeps its own size, centred across the box at its top: a box 100 pixels wide and
    // a picture of 60 give a shift of 20.
    painter.drawPixmap(title.topLeft() + QPoint((title.width() - picture.width()) / 2, 0), picture);
}

// The main sheet's About page: the product's picture, title and version, and links to the
// maker's website, sales and support.
#pragma once

#include "common/windows/HyperLink.h"
#include "platform/ui/PropertySheet.h"

class CVelkoMainAboutPage : public platform::ui::PropertyPage {
    Q_OBJECT
public:
    CVelkoMainAboutPage();
    ~CVelkoMainAboutPage() override;

    bool OnInitDialog() override;

    CHyperLink m_linkWebsite;
    CHyperLink m_linkSales;
    CHyperLink m_linkSupport;

protected:
    void paintEvent(QPaintEvent* event) override;
};

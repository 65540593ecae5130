// The suite's shared windows and controls: the report list whose header the program guards and
// whose background follows its enabled state, the check-box tree, the link label and the icon
// combo cell, which several programs' dialogs attach to their template controls.
#pragma once

#include "platform/ui/ListCtrl.h"

// A report list whose column widths the user cannot drag below a minimum or change at all for
// the locked column, whose header clicks sort nothing and reach no one, and whose cells are
// white while the list is enabled and the kit's button face while it is disabled.
class CGenericListCtrl : public platform::ui::ListCtrl {
    Q_OBJECT
public:
    explicit CGenericListCtrl(QWidget* parent = nullptr);
    ~CGenericListCtrl() override;

    // The column whose width may not change (-1: none) and the narrowest a drag may leave any.
    int m_nLockedColumn = -1;
    int m_nMinColumnWidth = 30;

    QColor OnGetCellBkColor(int row, int column) const override;

protected:
    platform::ui::LRESULT OnChildNotify(platform::ui::NMHDR* header, bool* handled) override;
};

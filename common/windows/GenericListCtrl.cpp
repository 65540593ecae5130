/*
 * Filters the header's notifications before the base list sees them and picks the cell background
 * from the list's own enabled state.
 */
#include "common/windows/GenericListCtrl.h"

#include "platform/ui/Controls.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;

CGenericListCtrl::CGenericListCtrl(QWidget* parent) : ListCtrl(parent) {}

CGenericListCtrl::~CGenericListCtrl() = default;

LRESULT CGenericListCtrl::OnChildNotify(NMHDR* header, bool* handled) {
    *handled = true;
    switch (header->code) {
        case HDN_ITEMCHANGINGW:
        case HDN_ITEMCHANGINGA: {
            const auto* change = reinterpret_cast<const NMHEADER*>(header);
            // Returning 1 refuses the change: with the default minimum a width of 29 is rejected
            // and 30 passes to the base. A locked column of -1 matches no real column.
            if (change->iItem == m_nLockedColumn || change->cxy < m_nMinColumnWidth) return 1;
            break;
        }
        // These end here, so the base class gets no chance to act on them.
        case HDN_ITEMCLICKW:
        case NM_RELEASEDCAPTURE:
        case TTN_NEEDTEXTW:
            return 1;
        default:
            break;
    }
    return ListCtrl::OnChildNotify(header, handled);
}

QColor CGenericListCtrl::OnGetCellBkColor(int, int) const {
    // The window's own enabled flag, as the list view asks it; a disabled parent does not count.
    return ownEnabled(this) ? QColor(Qt::white) : globalData().clrBtnFace;
}

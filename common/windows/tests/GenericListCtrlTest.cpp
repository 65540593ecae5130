/*
 * Drives the list's header and rows with simulated mouse input inside a real dialog. The checks
 * cover which width changes the list accepts, that a header click neither sorts nor notifies, and
 * how the cell background follows the list's enabled state. Every dialog-based check starts from a
 * new ListDialog with columns 0, 150 and 120 pixels wide, so the expected widths below are either
 * these starting values or the dragged ones.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "common/windows/GenericListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;

namespace {

constexpr int kListId = 1199;
constexpr int LVN_COLUMNCLICK = -108;

// A dialog holding a rule list (hidden id column, name, target) that records the list's
// notifications, as the pickers and pages hold theirs.
struct ListDialog {
    Dialog dialog;
    CGenericListCtrl* list = new CGenericListCtrl;
    std::vector<int> notifications;

    ListDialog() {
        dialog.Create();
        dialog.resize(500, 300);
        dialog.addControl(kListId, list, QRect(10, 10, 450, 250));
        list->InsertColumn(0, QStringLiteral("Rule ID"), LVCFMT_LEFT, 0);
        list->InsertColumn(1, QStringLiteral("Rule Name"), LVCFMT_LEFT, 150);
        list->InsertColumn(2, QStringLiteral("Target Folder"), LVCFMT_LEFT, 120);
        for (int i = 0; i < 3; ++i) {
            list->InsertItem(i, QString::number(i + 1));
            // The names run backwards, "Rule 3" in the first row down to "Rule 1" in the last, so
            // a sort by name would visibly change the order.
            list->SetItemText(i, 1, QStringLiteral("Rule %1").arg(3 - i));
        }
        // Records a column click if the list passes one on to its dialog; the header click test
        // expects the record to stay empty.
        dialog.onNotify(kListId, LVN_COLUMNCLICK, [this](NMHDR* header) {
            notifications.push_back(header->code);
            return LRESULT(0);
        });
        dialog.show();
    }

    // Drags the right edge of a column's header section to the given width, as a person does.
    void dragColumnTo(int column, int width) {
        QHeaderView* header = list->header();
        // The grab point is the last pixel inside the section's right edge, where the header
        // starts a resize. The pointer then moves by the difference in width: from 150 to 29 is
        // 121 pixels to the left.
        const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
        const int y = header->height() / 2;
        QWidget* target = header->viewport();
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(target, QPoint(edge + (width - header->sectionSize(column)), y));
        QTest::mouseRelease(target, Qt::LeftButton, {},
                            QPoint(edge + (width - header->sectionSize(column)), y));
    }
};

}  // namespace

TEST(GenericListCtrl, ConstructedWithNoLockedColumnAndMinimumThirty) {
    CGenericListCtrl list;
    EXPECT_EQ(list.m_nLockedColumn, -1);
    EXPECT_EQ(list.m_nMinColumnWidth, 30);
}

TEST(GenericListCtrl, HeaderDragsKeepTheMinimumAndTheLockedColumn) {
    struct Case {
        const char* name;
        int locked, column, width, expected;
    };
    // A refused drag restores the old width instead of clamping: 29 leaves the column at 150, not
    // at 30. The limit is inclusive, so 30 is accepted. A locked column refuses even a width above
    // the minimum, while its neighbours still move.
    const Case cases[] = {
        {"below the minimum is refused", -1, 1, 29, 150},
        {"the minimum itself is taken", -1, 1, 30, 30},
        {"wider is taken", -1, 2, 200, 200},
        {"the locked column keeps its width", 1, 1, 90, 150},
        {"another column than the locked one moves", 1, 2, 60, 60},
    };
    for (const Case& c : cases) {
        ListDialog d;
        d.list->m_nLockedColumn = c.locked;
        d.dragColumnTo(c.column, c.width);
        EXPECT_EQ(d.list->GetColumnWidth(c.column), c.expected) << c.name;
    }
}

TEST(GenericListCtrl, LockedZeroWidthColumnStaysShut) {
    ListDialog d;
    d.list->m_nLockedColumn = 0;
    // A drag over where the hidden column lies, and a width change as a header notification.
    QHeaderView* header = d.list->header();
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(1, header->height() / 2));
    QTest::mouseMove(header->viewport(), QPoint(80, header->height() / 2));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(80, header->height() / 2));
    // Resizing through the header skips the mouse handling, so the lock has to hold for changes
    // made in code as well. Column 1 is checked too, because the drag began at its left edge and
    // must not have resized it.
    header->resizeSection(0, 80);
    EXPECT_EQ(d.list->GetColumnWidth(0), 0);
    EXPECT_EQ(d.list->GetColumnWidth(1), 150);
}

TEST(GenericListCtrl, HeaderClickSortsNothingAndReachesNoOne) {
    ListDialog d;
    QHeaderView* header = d.list->header();
    // Forty pixels into a column 150 wide is well away from both edges, so the press counts as a
    // click and not as the start of a resize.
    const QPoint middle(header->sectionViewportPosition(1) + 40, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    EXPECT_TRUE(d.notifications.empty());
    EXPECT_EQ(d.list->GetItemText(0, 1), "Rule 3");
    EXPECT_EQ(d.list->GetItemText(2, 1), "Rule 1");
}

TEST(GenericListCtrl, CellsAreWhiteWhileEnabledAndButtonFaceWhileDisabled) {
    ListDialog d;
    auto cellColour = [&] {
        const QImage shot = d.list->viewport()->grab().toImage();
        const QRect r = d.list->visualItemRect(d.list->topLevelItem(1));
        // Samples the second row near its right end, in the column that has no text here, so the
        // pixel shows background and not a letter.
        return QColor(shot.pixel(r.right() - 10, r.center().y()));
    };
    EXPECT_EQ(cellColour(), QColor(Qt::white));
    d.list->setEnabled(false);
    EXPECT_EQ(cellColour(), globalData().clrBtnFace);
    d.list->setEnabled(true);
    EXPECT_EQ(cellColour(), QColor(Qt::white));
    // Qt treats the children of a disabled window as disabled too, so isEnabled alone could not
    // tell this case from the one above.
    d.dialog.setEnabled(false);  // the list's own flag counts, not its window's
    EXPECT_EQ(cellColour(), QColor(Qt::white));
}

/*
 * Tests the grid's cells, rows, drawing, editing and notifications by comparing what the cells
 * hold with what the Qt model behind the view reports. A row is made by CreateRow, filled through
 * its items and then moved into the grid by AddRow, which takes ownership. Two tests write from a
 * worker thread: the grid's own row count changes at once, while the view's model follows when the
 * GUI thread handles its events. Those tests therefore process events before they compare the
 * model.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <thread>

#include "platform/ui/Grid.h"
#include "platform/ui/Messages.h"

using namespace platform::ui;
using platform::com::OleDateTime;
using platform::com::Variant;
using platform::com::VarType;

namespace {

// The tests address columns by index and rely on this order, with progress in column 3. Every cell
// starts out plain, so a test that wants a progress cell there has to put one in with ReplaceItem.
std::unique_ptr<CBCGPGridCtrl> summaryGrid() {
    auto grid = std::make_unique<CBCGPGridCtrl>();
    const char* names[] = {"S. No", "Folder Name", "Message Process Status", "Progress",
                           "Message Process Count"};
    for (int c = 0; c < 5; ++c) grid->InsertColumn(c, QString::fromLatin1(names[c]), 100);
    grid->resize(600, 300);
    return grid;
}

// Asks the model for its display role, so this is the text the view shows and not the stored
// Variant.
QString shownText(CBCGPGridCtrl& grid, int row, int column) {
    return grid.view()->model()->index(row, column).data().toString();
}

}  // namespace

TEST(Grid, CellsHoldIntegerTextAndDateValuesByIndex) {
    auto grid = summaryGrid();
    auto row = grid->CreateRow(grid->GetColumnCount());
    ASSERT_EQ(row->GetItemCount(), 5);
    // Valid columns for a row of five are 0 to 4; an index on either side gives null.
    EXPECT_EQ(row->GetItem(5), nullptr);
    EXPECT_EQ(row->GetItem(-1), nullptr);
    row->GetItem(0)->SetValue(Variant::fromI4(1));
    row->GetItem(1)->SetValue(Variant::fromString(QStringLiteral("Personal\\Inbox")));
    row->GetItem(2)->SetValue(Variant::fromDate(OleDateTime(2024, 3, 5, 14, 30, 0)));
    // The row takes over the new item. Column 7 is outside the row, so the second call is refused.
    ASSERT_TRUE(row->ReplaceItem(3, std::make_unique<CProgressItem>()));
    EXPECT_FALSE(row->ReplaceItem(7, std::make_unique<CBCGPGridItem>()));
    // The raw pointer is taken first because the move below empties the unique_ptr; the row itself
    // lives on inside the grid.
    CBCGPGridRow* added = row.get();
    EXPECT_EQ(grid->AddRow(std::move(row)), 0);
    EXPECT_EQ(added->GetRowId(), 0);

    EXPECT_EQ(added->GetItem(0)->GetValue().type(), VarType::I4);
    EXPECT_EQ(added->GetItem(2)->GetValue().toDate(), OleDateTime(2024, 3, 5, 14, 30, 0));
    EXPECT_EQ(shownText(*grid, 0, 0), "1");
    EXPECT_EQ(shownText(*grid, 0, 1), "Personal\\Inbox");
    EXPECT_FALSE(shownText(*grid, 0, 2).isEmpty());
    // A progress cell that was never given a value reads as zero percent, while a plain one shows
    // nothing.
    EXPECT_EQ(shownText(*grid, 0, 3), "0%");
    EXPECT_EQ(shownText(*grid, 0, 4), "");
}

TEST(Grid, SetGridItemIntStoresA32BitIntegerAndProgressShowsPercent) {
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {{0, "0%"}, {37, "37%"}, {100, "100%"}};
    for (const Case& c : cases) {
        CProgressItem progress;
        // Starting from a string shows that SetGridItemInt replaces the type as well as the value.
        progress.SetValue(Variant::fromString(QStringLiteral("text first")));
        SetGridItemInt(&progress, c.value);
        EXPECT_EQ(progress.GetValue().type(), VarType::I4);
        EXPECT_EQ(progress.GetValue().toI4(), c.value);
        EXPECT_EQ(progress.FormatItem(), QString::fromLatin1(c.text));
        EXPECT_EQ(progress.CreateInPlaceEditor(nullptr), nullptr);
    }
    SetGridItemInt(nullptr, 5);  // nothing to set, no crash
}

TEST(Grid, ProgressCellDrawsTextThenBarOnlyWhenThereIsRoom) {
    CProgressItem progress;
    SetGridItemInt(&progress, 37);
    // Paints the cell into a white image 20 pixels high and counts the changed pixels on row 10,
    // starting three pixels after the text so that the digits are not counted as bar.
    auto barPixels = [&](int width) {
        QImage image(width, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        progress.OnDrawValue(painter, image.rect(), QPalette());
        painter.end();
        const int textEnd = 2 + QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("37%"));
        int changed = 0;
        for (int x = textEnd + 3; x < width; ++x)
            if (image.pixel(x, 10) != qRgb(255, 255, 255)) ++changed;
        return changed;
    };
    EXPECT_GT(barPixels(200), 0);
    // Leaves 16 pixels after the text, of which the scan covers 13. That is too little room for a
    // bar, so none of them may change.
    const int narrow = 2 + QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("37%")) + 2 + 2 + 10 + 2;
    EXPECT_EQ(barPixels(narrow), 0);
}

TEST(Grid, WorkerThreadWritesRowsAndCellsWhileTheViewRepaints) {
    auto grid = summaryGrid();
    grid->show();
    auto first = grid->CreateRow(5);
    first->ReplaceItem(3, std::make_unique<CProgressItem>());
    // Remains valid after the move because the worker only appends rows and never removes this
    // one.
    CBCGPGridRow* summary = first.get();
    grid->AddRow(std::move(first));

    constexpr int kRows = 200;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 1; i <= kRows; ++i) {
            auto row = grid->CreateRow(grid->GetColumnCount());
            // The count is read before the row is added and already includes the summary row, so
            // the first worker row gets 2 and the last 201. This works because only this thread
            // adds rows while it runs.
            row->GetItem(0)->SetValue(Variant::fromI4(grid->GetRowCount() + 1), false);
            row->GetItem(1)->SetValue(Variant::fromString(QStringLiteral("Folder %1").arg(i)), false);
            grid->AddRow(std::move(row), true);
            summary->GetItem(2)->SetValue(
                Variant::fromString(QStringLiteral("%1 of %2 Message Process").arg(i).arg(kRows)));
            // Integer division rounds down: with 200 rows, step 1 gives 0, step 3 gives 1, and
            // only step 200 gives 100.
            SetGridItemInt(summary->GetItem(3), i * 100 / kRows);
            // Reads the cell, adds one and writes it back. The empty cell counts as 0, so 200
            // steps end at 200, provided that no other thread writes this cell.
            SetGridItemInt(summary->GetItem(4),
                           summary->GetItem(4)->GetValue().changeType(VarType::I4)->rawInt() + 1);
        }
        done = true;
    });
    QElapsedTimer bound;
    bound.start();
    // The GUI thread keeps handling events and forces a paint on each turn, so reads by the view
    // overlap with the worker's writes. The limit of 30 seconds ends the loop if the worker never
    // finishes.
    while (!done && bound.elapsed() < 30000) {
        QCoreApplication::processEvents();
        grid->view()->viewport()->repaint();
    }
    worker.join();
    // The second round picks up events that were posted while the first was being handled.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    ASSERT_EQ(grid->GetRowCount(), kRows + 1);
    EXPECT_EQ(grid->view()->model()->rowCount(), kRows + 1);
    EXPECT_EQ(shownText(*grid, kRows, 1), QStringLiteral("Folder %1").arg(kRows));
    EXPECT_EQ(shownText(*grid, kRows, 0), QString::number(kRows + 1));
    EXPECT_EQ(shownText(*grid, 0, 3), "100%");
    EXPECT_EQ(shownText(*grid, 0, 4), QString::number(kRows));
    // Both markers are %1, and a single arg call fills them both, giving "200 of 200 Message
    // Process".
    EXPECT_EQ(shownText(*grid, 0, 2), QStringLiteral("%1 of %1 Message Process").arg(kRows));
}

TEST(Grid, RemovingAndSwappingRowsOnTheGuiThreadKeepsTheViewInStep) {
    auto grid = summaryGrid();
    for (int i = 0; i < 4; ++i) {
        auto row = grid->CreateRow(5);
        row->GetItem(0)->SetValue(Variant::fromI4(i));
        grid->AddRow(std::move(row));
    }
    // The rows hold 0, 1, 2, 3 and become 3, 1, 2, 0 after the swap. Removing index 1 leaves 3, 2,
    // 0, so index 1 then shows 2 and index 3 no longer exists.
    ASSERT_TRUE(grid->SwapRows(0, 3));
    EXPECT_EQ(shownText(*grid, 0, 0), "3");
    ASSERT_TRUE(grid->RemoveRow(1));
    EXPECT_EQ(grid->view()->model()->rowCount(), 3);
    EXPECT_EQ(shownText(*grid, 1, 0), "2");
    EXPECT_FALSE(grid->RemoveRow(3));
    grid->SetCurSel(grid->GetRow(2));
    EXPECT_EQ(grid->GetCurSel(), grid->GetRow(2));
    grid->RemoveAll();
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_EQ(grid->view()->model()->rowCount(), 0);
    // Clearing the grid also drops the current row, so no pointer to a removed row is handed out.
    EXPECT_EQ(grid->GetCurSel(), nullptr);
}

TEST(Grid, AWorkerClearsAndRefillsTheGridWhileTheViewShowsIt) {
    auto grid = summaryGrid();
    grid->show();
    for (int i = 0; i < 3; ++i) grid->AddRow(grid->CreateRow(5));
    ASSERT_EQ(grid->view()->model()->rowCount(), 3);
    std::thread worker([&] {
        grid->RemoveAll();
        auto row = grid->CreateRow(5);
        row->GetItem(1)->SetValue(Variant::fromString(QStringLiteral("Inbox")));
        grid->AddRow(std::move(row));
    });
    // The GUI thread handles no events while it waits here, so RemoveAll and AddRow must not wait
    // for it, or both threads would hang. Afterwards the grid holds one row while the view still
    // expects three.
    worker.join();
    EXPECT_EQ(grid->GetRowCount(), 1);
    grid->view()->repaint();  // the view reads rows it has not heard are gone
    drainPosted();
    EXPECT_EQ(grid->view()->model()->rowCount(), 1);
    EXPECT_EQ(shownText(*grid, 0, 1), "Inbox");
}

TEST(Grid, OptionsListGivesAnInPlaceComboThatWritesTheChosenText) {
    CBCGPGridItem cell(Variant::fromString(QStringLiteral("Manual")));
    cell.AddOption(QStringLiteral("Automatic"));
    cell.AddOption(QStringLiteral("Manual"));
    std::unique_ptr<QWidget> editor(cell.CreateInPlaceEditor(nullptr));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    // The editor opens on the entry that equals the cell's text, here the second one.
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setCurrentIndex(0);
    cell.OnEndEdit(combo);
    EXPECT_EQ(cell.GetValue().toString(), "Automatic");
    // Forbidding edits wins over the option list: the cell still has its options but gives no
    // editor.
    cell.AllowEdit(false);
    EXPECT_EQ(cell.CreateInPlaceEditor(nullptr), nullptr);
}

TEST(Grid, InPlaceEditsAndCurrentRowReachTheWindowItSitsIn) {
    // Records each notification the grid sends to its parent. The control id comes in wParam and
    // the cell position through the pointer in lParam, from which the numbers are copied during
    // the call.
    struct Window : QWidget, platform::ui::MessageTarget {
        LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
            const auto* info = reinterpret_cast<const BCGPGRID_ITEM_INFO*>(lParam);
            seen.push_back({message, int(wParam), info->nRow, info->nCol});
            return 0;
        }
        struct Seen {
            unsigned message;
            int id, row, column;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen;
    } window;
    auto* grid = new CBCGPGridCtrl(&window);
    platform::ui::setControlId(grid, 1256);
    grid->InsertColumn(0, QStringLiteral("Processing Mode"), 120);
    for (int r = 0; r < 2; ++r) {
        auto row = grid->CreateRow(1);
        row->GetItem(0)->AddOption(QStringLiteral("Automatic"));
        row->GetItem(0)->AddOption(QStringLiteral("Manual"));
        grid->AddRow(std::move(row));
    }
    grid->SetCurSel(grid->GetRow(1));
    ASSERT_FALSE(window.seen.empty());
    // A change of the current row concerns no single cell, so the column is reported as -1.
    EXPECT_EQ(window.seen.back(), (Window::Seen{BCGM_GRID_SEL_CHANGED, 1256, 1, -1}));

    const QModelIndex cell = grid->view()->model()->index(1, 0);
    // Calls the delegate directly, in the order a view uses for an edit: create the editor, let
    // the choice change, then write it to the model. The write is what sends the item notification
    // checked below.
    QWidget* editor = grid->view()->itemDelegate()->createEditor(grid->view()->viewport(), {}, cell);
    ASSERT_NE(qobject_cast<QComboBox*>(editor), nullptr);
    qobject_cast<QComboBox*>(editor)->setCurrentIndex(1);
    grid->view()->itemDelegate()->setModelData(editor, grid->view()->model(), cell);
    delete editor;
    EXPECT_EQ(grid->GetRow(1)->GetItem(0)->GetValue().toString(), "Manual");
    EXPECT_EQ(window.seen.back(), (Window::Seen{BCGM_GRID_ITEM_CHANGED, 1256, 1, 0}));
}

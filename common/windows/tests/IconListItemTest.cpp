/*
 * Checks how a cell maps its value to a text and how its drop-down writes a choice back. The first
 * test builds loose cells and looks at their text, options and editability; the second puts a cell
 * in a grid, opens its editor and picks an entry with the keyboard.
 */
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include "common/windows/IconCombo.h"
#include "common/windows/IconListItem.h"

using platform::com::Variant;
using platform::com::VarType;

namespace {
const QStringList kModes = {QStringLiteral("Automatic"), QStringLiteral("Manual")};
}

TEST(IconListItem, ShowsTheTextOfItsCode) {
    struct Case {
        const char* name;
        Variant value;
        bool withTexts;
        const char* shown;
    };
    // The value is read through its formatted text, so the string "1" works like the integer 1,
    // while "Manual" is no number and shows nothing even though it matches one of the texts.
    const Case cases[] = {
        {"code 1", Variant::fromI4(1), true, "Manual"},
        {"code 0", Variant::fromI4(0), true, "Automatic"},
        {"a code past the texts", Variant::fromI4(5), true, ""},
        {"a negative code", Variant::fromI4(-1), true, ""},
        {"a text that is no number", Variant::fromString(QStringLiteral("Manual")), true, ""},
        {"a digit text", Variant::fromString(QStringLiteral("1")), true, "Manual"},
        {"no texts", Variant::fromI4(1), false, ""},
    };
    for (const Case& c : cases) {
        CIconListItem item(c.value, c.withTexts ? &kModes : nullptr);
        EXPECT_EQ(item.DisplayText(), QString::fromLatin1(c.shown)) << c.name;
        EXPECT_EQ(item.options(), QStringList({QStringLiteral("0"), QStringLiteral("1")})) << c.name;
    }
    // A Yes/No value turns editing off, whereas an integer 0 leaves it on.
    EXPECT_FALSE(CIconListItem(Variant::fromBool(true), &kModes).IsAllowEdit());
    EXPECT_TRUE(CIconListItem(Variant::fromI4(0), &kModes).IsAllowEdit());
}

TEST(IconListItem, ChoosingAnEntryStoresItsIndexAsAnInteger) {
    platform::ui::CBCGPGridCtrl grid;
    grid.InsertColumn(0, QStringLiteral("Processing"), 120);
    auto row = grid.CreateRow(1);
    row->ReplaceItem(0, std::make_unique<CIconListItem>(Variant::fromI4(1), &kModes));
    grid.AddRow(std::move(row));
    grid.resize(200, 100);
    grid.show();
    auto* item = static_cast<CIconListItem*>(grid.GetRow(0)->GetItem(0));

    // The editor has a Qt parent, but the unique_ptr deletes it first, before the grid and the
    // cell it refers to.
    std::unique_ptr<QWidget> editor(item->CreateInPlaceEditor(grid.view()->viewport()));
    auto* combo = qobject_cast<CIconCombo*>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->EntryText(0), "Automatic");
    EXPECT_EQ(combo->EntryText(1), "Manual");
    combo->show();
    combo->setFocus();
    // Moves from entry 1 to entry 0 as a user's choice. Calling setCurrentIndex here would not
    // emit the signal that stores the code.
    QTest::keyClick(combo, Qt::Key_Up);  // the user picks the first entry
    EXPECT_EQ(item->GetValue().type(), VarType::I4);
    EXPECT_EQ(item->GetValue().toI4(), 0);
    EXPECT_EQ(item->DisplayText(), "Automatic");
    item->OnEndEdit(combo);
    EXPECT_EQ(item->GetValue().type(), VarType::I4) << "ending the edit keeps the chosen code";

    // A Yes/No cell refuses to make an editor at all, so callers must expect null.
    EXPECT_EQ(CIconListItem(Variant::fromBool(false), &kModes).CreateInPlaceEditor(&grid), nullptr);
}

// Draws the shared controls into a PNG of the build folder, so anyone can look at them.
#include <gtest/gtest.h>

#include <QDir>
#include <QTableView>
#include <QTest>

#include "common/windows/GenericListCtrl.h"
#include "common/windows/GenericTree.h"
#include "common/windows/HyperLink.h"
#include "common/windows/IconListItem.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;
using platform::com::Variant;

// Builds one dialog with each shared control in its notable states and saves a picture of it.
// Nothing compares the pixels: the test fails only when creating the dialog, attaching a control
// or writing the file fails, so the look itself has to be judged by eye.
TEST(SharedControls, RenderTheGallery) {
    applyVisualManagerLook();
    DialogTemplate t;
    t.id = 9450;
    t.caption = QStringLiteral("Shared controls");
    t.dlu = QSize(330, 170);
    t.controls = {
        {1199, ControlKind::ListCtrl, {}, QRect(7, 7, 150, 70), SingleSelect},
        {1200, ControlKind::ListCtrl, {}, QRect(7, 82, 150, 50), 0},
        {1011, ControlKind::CheckTree, {}, QRect(165, 7, 158, 100), 0},
        {1201, ControlKind::Static, QStringLiteral("www.tavrin.example"), QRect(7, 140, 100, 10), 0},
        {1202, ControlKind::Static, QStringLiteral("Disabled link"), QRect(7, 154, 100, 10), Disabled},
        {1203, ControlKind::Frame, {}, QRect(165, 112, 158, 52), 0},
    };
    registerTemplate(t);
    Dialog dialog(9450);
    // Declared after the dialog so that they are destroyed before it, which keeps the dialog from
    // deleting controls that live on the stack.
    CGenericListCtrl list, disabledList;
    CGenericTree tree;
    CHyperLink link, disabledLink;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(dialog.SubclassDlgItem(1199, &list));
    ASSERT_TRUE(dialog.SubclassDlgItem(1200, &disabledList));
    ASSERT_TRUE(dialog.SubclassDlgItem(1011, &tree));
    ASSERT_TRUE(link.SubclassDlgItem(1201, &dialog));
    ASSERT_TRUE(disabledLink.SubclassDlgItem(1202, &dialog));
    // Both lists get the same columns and rows, so the enabled and the disabled look can be
    // compared side by side. The id column has width 0 and stays hidden.
    for (CGenericListCtrl* l : {&list, &disabledList}) {
        l->InsertColumn(0, QStringLiteral("Rule ID"), LVCFMT_LEFT, 0);
        l->InsertColumn(1, QStringLiteral("Rule Name"), LVCFMT_LEFT, 90);
        l->InsertColumn(2, QStringLiteral("Target Folder"), LVCFMT_LEFT, 120);
        for (int i = 0; i < 3; ++i) {
            l->InsertItem(i, QString::number(i + 1));
            l->SetItemText(i, 1, QStringLiteral("Rule %1").arg(i + 1));
            l->SetItemText(i, 2, QStringLiteral("/srv/mail/%1").arg(i + 1));
        }
    }
    // Disabled in code after filling; the template gives this list no disabled flag, unlike the
    // second link.
    disabledList.setEnabled(false);
    HTREEITEM store = tree.InsertItem(QStringLiteral("Personal Folders"));
    HTREEITEM inbox = tree.InsertItem(QStringLiteral("Inbox"), store);
    tree.InsertItem(QStringLiteral("Sent Items"), store);
    tree.Expand(store, TVE_EXPAND);
    tree.SetCheck(inbox, true);

    auto* grid = new CBCGPGridCtrl;
    // The grid is not in the template. The frame 1203 marks its place, and its geometry is read
    // after Create, when the template's dialog units have become pixels.
    dialog.addControl(1204, grid, dialog.GetDlgItem(1203)->geometry());
    grid->InsertColumn(0, QStringLiteral("Rule Name"), 110);
    grid->InsertColumn(1, QStringLiteral("Processing"), 110);
    const QStringList modes = {QStringLiteral("Automatic"), QStringLiteral("Manual")};
    for (int i = 0; i < 2; ++i) {
        auto row = grid->CreateRow(2);
        row->GetItem(0)->SetValue(Variant::fromString(QStringLiteral("Rule %1").arg(i + 1)));
        // Each cell copies the texts, so a pointer to the local list is enough. The codes 0 and 1
        // make the first row show "Automatic" and the second "Manual".
        row->ReplaceItem(1, std::make_unique<CIconListItem>(Variant::fromI4(i), &modes));
        grid->AddRow(std::move(row));
    }
    dialog.show();
    // Moved after the dialog is shown and before the picture is taken, so that the link is drawn
    // in its hover colour.
    QTest::mouseMove(&link, QPoint(5, 5));  // hovering: red
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    // The folder must exist before saving, since save does not create it; mkpath also succeeds
    // when it is already there.
    QDir().mkpath(dir);
    ASSERT_TRUE(dialog.grab().toImage().save(dir + QStringLiteral("/shared-controls.png")));
}

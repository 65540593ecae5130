// Draws a dialog holding every control of the kit, and a wizard sheet, into PNG files of the
// build folder, so anyone can look at what the kit draws.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QTableView>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Resources.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/ShortcutBar.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;
using platform::com::OleDateTime;
using platform::com::Variant;

namespace {

// The macro has to expand to a string literal, because QStringLiteral accepts nothing else. mkpath
// also makes missing parent folders and succeeds when the folder is already there. Its result is
// not looked at here: a folder that could not be made shows up in the tests as a failed save.
QString renderFolder() {
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    return dir;
}

// Puts the template under id 9100, the number the Gallery constructor passes on, so the test calls
// this before it makes a Gallery. Controls are looked up later by the ids given here; an id
// changed here must change in OnInitDialog too.
void registerGallery() {
    DialogTemplate t;
    t.id = 9100;
    t.caption = QStringLiteral("Every control of the kit");
    // In dialog units, not pixels. The test converts the same 520 by 330 with dluToPixels and
    // compares it with the picture, so the two places change together.
    t.dlu = QSize(520, 330);
    // An entry holds id, kind, text, rectangle in dialog units, style flags and, for edit 1007, a
    // text limit: its preset has 30 characters against a limit of 10. Group boxes share the id -1,
    // as nothing looks them up. The frames 1256, 1258 and 1259 stay empty and mark out places:
    // OnInitDialog reads their geometry to position the grid, the shortcut bar and the child
    // sheet.
    t.controls = {
        {-1, ControlKind::GroupBox, QStringLiteral("Edits"), QRect(5, 4, 165, 120), 0},
        {1001, ControlKind::Static, QStringLiteral("Name:"), QRect(12, 17, 40, 9), 0},
        {1007, ControlKind::Edit, QStringLiteral("A preset longer than its limit"), QRect(55, 15, 108, 12),
         Group, 10},
        {1002, ControlKind::Static, QStringLiteral("Password:"), QRect(12, 32, 40, 9), 0},
        {1163, ControlKind::Edit, QStringLiteral("secret"), QRect(55, 30, 108, 12), Password},
        {1003, ControlKind::Static, QStringLiteral("Size (KB):"), QRect(12, 47, 40, 9), 0},
        {1203, ControlKind::Edit, QStringLiteral("5"), QRect(55, 45, 50, 12), Number | RightAlign},
        {1204, ControlKind::UpDown, {}, QRect(105, 45, 10, 12), 0},
        {1004, ControlKind::Static, QStringLiteral("Sample:"), QRect(12, 62, 40, 9), 0},
        {1005, ControlKind::Edit, QStringLiteral("C:/Attachments/{Sender}"), QRect(55, 60, 108, 12),
         ReadOnly},
        {1156, ControlKind::MultiEdit, QStringLiteral("First line\nSecond line"), QRect(12, 77, 151, 40), 0},

        {-1, ControlKind::GroupBox, QStringLiteral("Buttons"), QRect(5, 128, 165, 95), 0},
        {1010, ControlKind::CheckBox, QStringLiteral("Create sub folders"), QRect(12, 140, 100, 10), Group},
        {1011, ControlKind::CheckBox, QStringLiteral("Disabled check box"), QRect(12, 152, 100, 10),
         Disabled},
        {1020, ControlKind::Radio, QStringLiteral("All Messages"), QRect(12, 166, 80, 10), Group},
        {1021, ControlKind::Radio, QStringLiteral("Read Messages"), QRect(12, 178, 80, 10), 0},
        {1022, ControlKind::Radio, QStringLiteral("Unread Messages"), QRect(12, 190, 80, 10), 0},
        {1090, ControlKind::PushButton, {}, QRect(95, 166, 16, 14), Group},
        {1091, ControlKind::PushButton, {}, QRect(114, 166, 16, 14), 0},
        {1092, ControlKind::PushButton, {}, QRect(133, 166, 16, 14), 0},
        {1093, ControlKind::PushButton, QStringLiteral("Browse..."), QRect(95, 186, 54, 14), 0},
        {1079, ControlKind::ComboDropList, {}, QRect(12, 204, 100, 60), Group},

        {-1, ControlKind::GroupBox, QStringLiteral("Lists"), QRect(175, 4, 170, 219), 0},
        {1088, ControlKind::ListBox, {}, QRect(182, 15, 156, 40), Sorted},
        {1199, ControlKind::ListCtrl, {}, QRect(182, 60, 156, 70), SingleSelect},
        {1184, ControlKind::CheckTree, {}, QRect(182, 135, 156, 82), 0},

        {-1, ControlKind::GroupBox, QStringLiteral("Dates"), QRect(350, 4, 165, 50), 0},
        {1063, ControlKind::DateTime, {}, QRect(357, 16, 70, 13), 0},
        {1075, ControlKind::Time, {}, QRect(432, 16, 70, 13), 0},
        {1006, ControlKind::Static, QStringLiteral("Coloured static"), QRect(357, 36, 100, 10), 0},

        {1256, ControlKind::Frame, {}, QRect(350, 60, 165, 75), 0},
        {1257, ControlKind::RichEdit, {}, QRect(350, 140, 165, 83), 0},
        {1258, ControlKind::Frame, {}, QRect(5, 228, 80, 100), 0},
        {1259, ControlKind::Frame, {}, QRect(90, 228, 330, 95), 0},
        {1260, ControlKind::Static, QStringLiteral("Selected Rule Details"), QRect(430, 228, 85, 20), 0},
        {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(430, 290, 40, 14), Group},
        {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(475, 290, 40, 14), 0},
    };
    registerTemplate(t);
}

// Fills the template's controls with sample content and adds those the template has no entry for:
// grid, shortcut bar and child sheet.
class Gallery : public Dialog {
public:
    Gallery() : Dialog(9100) {}
    // Runs inside Create, when the template's controls exist and item() can find them. The base
    // version is called last, after the content is in place.
    bool OnInitDialog() override {
        item<StaticText>(1006)->setColours(QColor(0, 0, 160), QColor(255, 255, 210));
        item<UpDown>(1204)->SetRange32(0, 99999);
        CheckDlgButton(1010, BST_CHECKED);
        // The middle one of the radio buttons 1020 to 1022; the Group flag on 1020 starts their
        // group and the one on 1090 ends it.
        CheckDlgButton(1021, BST_CHECKED);
        const int icons[] = {202, 226, 230};
        const char* tips[] = {"Add", "Edit", "Remove"};
        // Relies on the ids 1090 to 1092 being consecutive: i = 1 gives button 1091 image 226 and
        // the tip "Edit".
        for (int i = 0; i < 3; ++i) {
            item<Button>(1090 + i)->SetImage(icons[i]);
            item<Button>(1090 + i)->SetTooltip(QString::fromLatin1(tips[i]));
        }
        auto* combo = item<ComboBox>(1079);
        for (const char* t : {"Daily", "Weekly", "Monthly"}) combo->AddString(QString::fromLatin1(t));
        // Set after the strings are in, as an index needs an entry to point at. This combo box has
        // no Sorted flag, so 1 is "Weekly".
        combo->SetCurSel(1);
        auto* box = item<ListBox>(1088);
        // The box is Sorted, and the names are given in alphabetical order already, so index 1
        // below is the second name whether it counts insertion or sorted order.
        for (const char* t : {"alice@example.com", "bob@example.com", "carol@example.com"})
            box->AddString(QString::fromLatin1(t));
        box->SetCurSel(1);

        auto* list = item<ListCtrl>(1199);
        list->InsertColumn(0, QStringLiteral("Rule Name"), LVCFMT_LEFT, 110);
        // Width 0 keeps the column out of the picture while its texts are still set, so the target
        // stays at column index 2.
        list->InsertColumn(1, QStringLiteral("Id"), LVCFMT_LEFT, 0);
        list->InsertColumn(2, QStringLiteral("Target"), LVCFMT_LEFT, 120);
        list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        const char* rules[] = {"Invoices", "Photos", "Reports", "Archive"};
        // The row must exist before its other columns can be filled. For i = 0 the texts are
        // "Invoices", "1" and "/home/user/Invoices".
        for (int i = 0; i < 4; ++i) {
            list->InsertItem(i, QString::fromLatin1(rules[i]));
            list->SetItemText(i, 1, QString::number(i + 1));
            list->SetItemText(i, 2, QStringLiteral("/home/user/%1").arg(QString::fromLatin1(rules[i])));
        }
        // Rows 0 and 2 are ticked and row 1 is selected, so the picture shows that a tick and a
        // selection are separate states.
        list->SetCheck(0, true);
        list->SetCheck(2, true);
        list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);

        // The strip adds 14 images with indexes 0 to 13, magenta being the transparent colour, and
        // the two icons follow as 14 and 15. The folders below use indexes up to 11, so they all
        // come from the strip; adding an icon before it would shift them.
        m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0);
        m_images.Add(Resources::bitmap(249), RGB(255, 0, 255));
        m_images.Add(Resources::icon(167));
        m_images.Add(Resources::icon(165));
        auto* tree = item<CheckTree>(1184);
        tree->SetImageList(&m_images);
        HTREEITEM store = tree->InsertItem(QStringLiteral("Personal Folders"), 0, 0);
        const std::pair<const char*, int> folders[] = {
            {"Inbox", 3}, {"Drafts", 2}, {"Sent Items", 7}, {"Deleted Items", 11}, {"Calendar", 1}};
        // Children are appended in table order, with the same image for the normal and the
        // selected state.
        for (auto [name, image] : folders) tree->InsertItem(QString::fromLatin1(name), image, image, store);
        // The first child is Inbox because the table starts with it. Reordering the table would
        // move the tick, the nested folder and the selection to other folders.
        HTREEITEM inbox = tree->GetChildItem(store);
        tree->InsertItem(QStringLiteral("Invoices"), 10, 10, inbox);
        tree->SetCheck(inbox, true);
        // State image 0 means no check box, so the top folder is drawn without one while its
        // children keep theirs.
        tree->SetItemState(store, 0, TVIS_STATEIMAGEMASK);
        tree->Expand(store, TVE_EXPAND);
        tree->Expand(inbox, TVE_EXPAND);
        // The sibling after Inbox is Drafts, so the selected row and the ticked row differ.
        tree->SelectItem(tree->GetNextSiblingItem(inbox));

        // A fixed moment instead of the current time keeps the picture comparable between runs.
        // Both controls get the same value, one placed as a date field and the other as a time
        // field.
        item<DateTimeCtrl>(1063)->SetTime(OleDateTime(2024, 3, 5, 9, 30, 0));
        item<DateTimeCtrl>(1075)->SetTime(OleDateTime(2024, 3, 5, 9, 30, 0));

        auto* rich = item<RichEdit>(1257);
        // Runs are joined end to end and a line ends just where a text has a newline, so "Rule
        // Name: " and "Invoices" share a line in two colours.
        rich->AppendRun(QStringLiteral("General Settings\n"), RGB(0, 0, 192), true);
        rich->AppendRun(QStringLiteral("Rule Name: "), RGB(96, 96, 96));
        rich->AppendRun(QStringLiteral("Invoices\n"), RGB(0, 128, 0));
        rich->AppendRun(QStringLiteral("Source: Personal Folders\\Inbox\n"), RGB(128, 0, 0));

        auto* grid = new CBCGPGridCtrl;
        // The frame's geometry is already in pixels and in the dialog's coordinates, so it can be
        // passed on without conversion.
        addControl(200, grid, GetDlgItem(1256)->geometry());
        const char* columns[] = {"S. No", "Folder Name", "Status", "Progress"};
        const int widths[] = {40, 80, 70, 90};
        for (int c = 0; c < 4; ++c) grid->InsertColumn(c, QString::fromLatin1(columns[c]), widths[c]);
        const int progress[] = {100, 37, 0};
        const char* status[] = {"12 of 12 Message Process", "Processing...", "Waiting..."};
        // Row r = 1 shows 2, "Personal\Inbox 1", "Processing..." and a progress of 37. The values
        // 100, 37 and 0 cover a full, a partial and an empty bar.
        for (int r = 0; r < 3; ++r) {
            auto row = grid->CreateRow(4);
            row->GetItem(0)->SetValue(Variant::fromI4(r + 1));
            row->GetItem(1)->SetValue(Variant::fromString(QStringLiteral("Personal\\Inbox %1").arg(r)));
            row->GetItem(2)->SetValue(Variant::fromString(QString::fromLatin1(status[r])));
            // The progress item must be in place before its value is set: a value given to the
            // item it replaces would be lost with that item.
            row->ReplaceItem(3, std::make_unique<CProgressItem>());
            SetGridItemInt(row->GetItem(3), progress[r]);
            // The row is handed over here, so nothing may use the variable afterwards.
            grid->AddRow(std::move(row));
        }

        auto* bar = new ShortcutBar;
        addControl(171, bar, GetDlgItem(1258)->geometry());
        bar->SetTitle(QStringLiteral("Shortcuts"));
        // This form of Create takes a bitmap id and the width of one image, here 32, and treats
        // magenta as transparent.
        m_large.Create(186, 32, 0, RGB(255, 0, 255));
        const int page = bar->AddPage(QStringLiteral("Log Manager"));
        const char* kinds[] = {"Run Now", "Auto", "Scheduled"};
        // The index returned by AddPage says which page gets the buttons. Button i takes image i
        // and the number 172 + i, so "Auto" has 1 and 173.
        for (int i = 0; i < 3; ++i) bar->AddButton(page, QString::fromLatin1(kinds[i]), &m_large, i, 172 + i);

        m_general = std::make_unique<PropertyPage>(0, QStringLiteral("General"));
        m_senders = std::make_unique<PropertyPage>(0, QStringLiteral("Senders"));
        m_sheet = std::make_unique<PropertySheet>();
        m_sheet->AddPage(m_general.get());
        m_sheet->AddPage(m_senders.get());
        // The pages are added first, and the text goes onto the first page only after this call.
        // The second page gets no window here, which the test checks with hasWindow(1).
        m_sheet->CreateAsChild(this, GetDlgItem(1259)->geometry());
        // This rectangle is in pixels, like the frame geometries passed to addControl above, and
        // not in dialog units.
        m_general->addControl(1300, new StaticText, QRect(10, 10, 400, 40));
        m_general->SetDlgItemText(
            1300, QStringLiteral("A tab of a child sheet (its second tab is not built yet)."));
        return Dialog::OnInitDialog();
    }

    // The tree and the bar are given the addresses of these lists, so the lists are members and
    // outlast OnInitDialog, up to the painting.
    ImageList m_images;
    ImageList m_large;
    std::unique_ptr<PropertyPage> m_general, m_senders;
    // Declared after the pages so that it is destroyed before them: it was given plain pointers to
    // pages it does not own.
    std::unique_ptr<PropertySheet> m_sheet;
};

// Tells a blank picture from a drawn one. It counts the colours of each fourth pixel in both
// directions and returns true when the commonest one exceeds 95 percent. A 400 by 200 image has
// 100 * 50 = 5000 samples, so 4751 equal ones give true and 4750 give false. A null image gives
// false, but the tests have asserted a successful save before they ask, and a null image cannot be
// saved.
bool mostlyOneColour(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) ++counts[image.pixel(x, y)];
    int top = 0;
    for (int n : counts) top = qMax(top, n);
    return top > (image.width() / 4) * (image.height() / 4) * 95 / 100;
}

}  // namespace

// The look is applied and the template registered before the dialog exists, so the controls are
// built with both in place.
TEST(Render, DialogWithEveryControlIsDrawnToAPng) {
    applyVisualManagerLook();
    registerGallery();
    Gallery dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    // Lets the pending show, layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage image = dlg.grab().toImage();
    const QString path = renderFolder() + QStringLiteral("/all-controls.png");
    ASSERT_TRUE(image.save(path));
    // grab() yields device pixels, so this equality expects a screen scale of 1.
    EXPECT_EQ(image.size(), dluToPixels(QSize(520, 330)));
    EXPECT_FALSE(mostlyOneColour(image));
    // Fonts are there: texts have width.
    EXPECT_GT(QFontMetrics(dlg.font()).horizontalAdvance(QStringLiteral("Name:")), 10);
    // The second tab has never been chosen, and neither showing nor grabbing the dialog may have
    // built its page.
    EXPECT_FALSE(dlg.m_sheet->hasWindow(1));
}

// Covers the first page of a wizard, where the watermark takes the place of the header. The page
// is declared before the sheet, so the sheet that points to it is destroyed first.
TEST(Render, WizardSheetIsDrawnToAPng) {
    applyVisualManagerLook();
    PropertyPage first(0, QStringLiteral("General"));
    // Adds to the flags the page already has. A page with this flag shows no header, so the header
    // bitmap set below does not appear in this picture.
    first.m_psp.dwFlags |= PSP_HIDEHEADER;
    PropertySheet sheet;
    // The flags and bitmap ids are set before Create, which builds the window from them.
    sheet.m_psh.dwFlags = PSH_WIZARD | PSH_WIZARD97 | PSH_WATERMARK | PSH_HEADER;
    sheet.m_psh.watermarkBitmap = 168;
    sheet.m_psh.headerBitmap = 169;
    sheet.AddPage(&first);
    sheet.setWindowTitle(QStringLiteral("New Rule Wizard"));
    ASSERT_TRUE(sheet.Create());
    // Starts at x = 200 to leave the left side to the watermark.
    first.addControl(1300, new StaticText, QRect(200, 120, 400, 20));
    first.SetDlgItemText(1300, QStringLiteral("A wizard page: the watermark shows on its left."));
    sheet.SetWizardButtons(PSWIZB_NEXT);
    // Delivers messages still in the queue, so that their effects are in place before the sheet is
    // shown and drawn.
    drainPosted();
    sheet.show();
    QCoreApplication::processEvents();
    const QImage image = sheet.grab().toImage();
    ASSERT_TRUE(image.save(renderFolder() + QStringLiteral("/wizard.png")));
    EXPECT_FALSE(mostlyOneColour(image));
}

/*
 * Opens the two folder pickers, one for a single choice and one for restoring with tick boxes,
 * over a SessionFixture's stores and checks the paths and ids they return. Each dialog goes
 * through run, whose script plays the user inside DoModal and has to end the dialog; the results
 * are read from the picker object after that. The session must exist before a dialog opens and
 * fills its tree, and the last test leaves it out to get the logon message.
 */
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/RestoreAttachmentFolderDlg.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoMessageFolder.h"

using namespace platform::ui;

namespace {

const QString kProjects = QStringLiteral("Personal Folders\\Inbox\\Projects");
const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
const QString kOld = QStringLiteral("Archive\\Old Mail");

template <class D>
int run(D& dialog, std::function<void(D&)> user) {
    // The script is queued before DoModal opens the dialog. The cast to D holds because the first
    // modal dialog to open is the one passed in. Callers name D themselves, since a lambda does
    // not match the std::function parameter in template deduction.
    ScriptedModalRuns runs({[&](Dialog& d) {
        d.show();
        user(static_cast<D&>(d));
    }});
    return dialog.DoModal();
}

// Climbs from the item to its root and puts each name in front, which gives the same backslash
// form as the folder paths above. A null item gives an empty string.
QString path(TreeCtrl& tree, HTREEITEM item) {
    QStringList names;
    for (; item; item = tree.GetParentItem(item)) names.prepend(tree.GetItemText(item));
    return names.join(QLatin1Char('\\'));
}

QStringList rows(const ListCtrl& list) {
    QStringList texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts << list.GetItemText(i, 0);
    return texts;
}

}  // namespace

TEST(MessageFolderPicker, PresetPathIsSelectedAndOkReturnsItsIds) {
    SessionFixture session;
    struct Case {
        const char* name;
        QString preset;
        QString selected;  // empty: the first visible node
    };
    // A preset whose last name is unknown selects the store and not Inbox, the nearest folder that
    // exists. An unknown store selects nothing, while an empty preset selects the first node.
    const Case cases[] = {
        {"the whole path", kProjects, kProjects},
        {"a renamed last folder leaves the store", QStringLiteral("Personal Folders\\Inbox\\Renamed"),
         QStringLiteral("Personal Folders")},
        {"a renamed store selects nothing below it", QStringLiteral("Gone\\Inbox"), QString()},
        {"an empty preset", QString(), QString()},
    };
    for (const Case& c : cases) {
        CVelkoMessageFolder picker;
        picker.m_strFolderPath = c.preset;
        QString firstVisible;
        const int result = run<CVelkoMessageFolder>(picker, [&](CVelkoMessageFolder& d) {
            TreeCtrl& tree = *d.m_treeFolders;
            firstVisible = path(tree, tree.GetRootItem());
            HTREEITEM selected = tree.GetSelectedItem();
            // Compared as a string, since == on two char pointers would compare addresses.
            if (c.name == std::string("a renamed store selects nothing below it")) {
                EXPECT_EQ(selected, nullptr) << c.name;
                press(d, IDOK);
                EXPECT_FALSE(d.ended()) << "no node, no choice";
                // OK was refused without a selection, so a node is chosen by hand for the OK below
                // to end the dialog.
                tree.SelectItem(tree.GetRootItem());
            } else {
                ASSERT_NE(selected, nullptr) << c.name;
                EXPECT_EQ(path(tree, selected), c.selected.isEmpty() ? firstVisible : c.selected) << c.name;
            }
            press(d, IDOK);
        });
        EXPECT_EQ(result, IDOK) << c.name;
        const QString expected = c.selected.isEmpty() ? firstVisible : c.selected;
        EXPECT_EQ(picker.GetSelectedFolderPath(), expected) << c.name;
        const ST_SELECTED_STORE_PATH_DEAILS folder = session.sourceFolder(expected);
        EXPECT_EQ(picker.GetSelectedStoreEntryId(), TrimmedTrailingWhiteSpace(folder.storeEntryId)) << c.name;
        EXPECT_EQ(picker.GetSelectedFolderEntryId(), TrimmedTrailingWhiteSpace(folder.folderEntryId))
            << c.name;
        // Without this the id checks above would also pass on two empty ids.
        EXPECT_FALSE(picker.GetSelectedStoreEntryId().isEmpty()) << c.name;
    }
}

TEST(RestoreFolderPicker, TicksListFoldersInFillOrderAndOkReturnsThemWithTheKind) {
    SessionFixture session;
    CRestoreAttachmentFolderDlg picker;
    QStringList fillOrder;
    const int result = run<CRestoreAttachmentFolderDlg>(picker, [&](CRestoreAttachmentFolderDlg& d) {
        // Keeps the order of the records behind the tree, which the list of chosen folders has to
        // follow.
        for (const auto& record : *d.m_pTreeRecords) fillOrder << record.folderPath;
        clickStateIcon(d.m_treeFolders, findItem(d.m_treeFolders, QStringLiteral("Personal Folders")));
        EXPECT_EQ(rows(d.m_listSelected), QStringList{QStringLiteral("Personal Folders")})
            << "the store alone";
        press(d, IDC_SELECT_ALL);
        EXPECT_EQ(rows(d.m_listSelected), fillOrder);
        press(d, IDC_UNSELECT_ALL);
        EXPECT_TRUE(rows(d.m_listSelected).isEmpty());
        for (const QString& folder : {kOld, kProjects})
            clickStateIcon(d.m_treeFolders, findItem(d.m_treeFolders, folder));
        // This button gives kind 1; the next test leaves it alone and gets 0.
        QTest::mouseClick(d.GetDlgItem(IDC_RESTORE_LINKS), Qt::LeftButton);
        press(d, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(picker.m_nRestoreKind, 1);
    ASSERT_EQ(picker.m_pSelectedFolders->size(), 2u);
    QStringList expected;
    // Old Mail was ticked before Projects, but the result is expected in the order of the tree's
    // records.
    for (const QString& p : fillOrder)
        if (p == kOld || p == kProjects) expected << p;
    for (int i = 0; i < 2; ++i) {
        const ST_SELECTED_STORE_PATH_DEAILS& got = (*picker.m_pSelectedFolders)[i];
        EXPECT_EQ(got.folderPath, expected[i]);
        EXPECT_TRUE(got.storeStamp.isEmpty());
        const ST_SELECTED_STORE_PATH_DEAILS folder = session.sourceFolder(expected[i]);
        EXPECT_EQ(got.storeEntryId, TrimmedTrailingWhiteSpace(folder.storeEntryId));
        EXPECT_EQ(got.folderEntryId, TrimmedTrailingWhiteSpace(folder.folderEntryId));
    }
}

TEST(RestoreFolderPicker, OkWithNothingTickedRefusesAndTheKindStartsAtZero) {
    SessionFixture session;
    CRestoreAttachmentFolderDlg picker;
    ScriptedMessageBoxes boxes;
    const int result = run<CRestoreAttachmentFolderDlg>(picker, [&](CRestoreAttachmentFolderDlg& d) {
        // A refused OK leaves the dialog open, so the same script can tick a folder and press
        // again.
        press(d, IDOK);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Please select at least one folder.")});
        EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, 0u);
        clickStateIcon(d.m_treeFolders, findItem(d.m_treeFolders, kInbox));
        press(d, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(picker.m_nRestoreKind, 0);
    EXPECT_EQ(picker.m_pSelectedFolders->size(), 1u);
}

TEST(FolderPickers, WithoutASessionTheLogonMessageShowsAndTheTreeIsEmpty) {
    // No session is opened here; each picker shows this message once and has an empty tree.
    CSelvorantApp app;
    app.m_strLogonMessage = QStringLiteral("Logon failed");
    ScriptedMessageBoxes boxes;
    CVelkoMessageFolder single;
    run<CVelkoMessageFolder>(single, [](CVelkoMessageFolder& d) {
        EXPECT_EQ(d.m_treeFolders->GetCount(), 0);
        press(d, IDOK);
        EXPECT_FALSE(d.ended());
        press(d, IDCANCEL);
    });
    CRestoreAttachmentFolderDlg restore;
    run<CRestoreAttachmentFolderDlg>(restore, [](CRestoreAttachmentFolderDlg& d) {
        EXPECT_EQ(d.m_treeFolders.GetCount(), 0);
        // This OK adds the third message box, while the refused OK of the single picker shows
        // none. Cancel is then needed to end the run.
        press(d, IDOK);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("Logon failed"), QStringLiteral("Logon failed"),
                                          QStringLiteral("Please select at least one folder.")}));
    for (const MessageBoxCall& call : boxes.calls()) EXPECT_EQ(call.style & MB_ICONMASK, 0u);
}

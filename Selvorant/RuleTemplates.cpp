/*
 * Describes the rule windows as data and registers them with the kit: first the wizard pages, then
 * the smaller dialogs, with two helper functions adding further sets. Each template gives an id, a
 * title, a size and a list of controls with their kind, text, rectangle and flags. Windows refer
 * to the templates by id, so RegisterRuleWindowTemplates has to run before such a window is
 * constructed; it does the work once per process and may be called freely.
 */
#include "Selvorant/RuleTemplates.h"

#include <mutex>

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/ArchiveFilterTemplates.h"
#include "platform/ui/Dialog.h"

using namespace platform::ui;

namespace {

// One size for the wizard pages built by page(). The wide group boxes fit it closely: 114 + 334
// ends at 448 of 450, and 59 + 196 at 255 of 262.
const QSize kPageSize(450, 262);

// Wizard pages have no title in their template. The control list is taken by value and moved on,
// and leaving it out gives a page without controls.
DialogTemplate page(int id, std::vector<ControlSpec> controls = {}) {
    return {id, QString(), kPageSize, std::move(controls)};
}

// Runs under the once-flag below. On the general page, the first one here, Undo starts disabled
// and the incoming and outgoing boxes start hidden, so code has to enable or show them before they
// can be used. Ids may recur in different templates, but a control that code looks up needs an id
// that is unique within its own template; -1 marks those that are not looked up.
void registerAll() {
    // Pages: the watermark and the step labels take the left 110 units, the banner the top 56.
    registerTemplate(page(
        IDD_GENERAL_PAGE,
        {
            {-1, ControlKind::GroupBox, {}, QRect(132, 67, 311, 179), 0},
            {IDC_RULE_NAME_LABEL, ControlKind::Static, QStringLiteral("Rule Name"), QRect(145, 84, 50, 9), 0},
            {IDC_RULE_NAME, ControlKind::Edit, {}, QRect(198, 82, 230, 13), Group, 128},
            {IDC_AUTOMATIC_PROCESSING, ControlKind::CheckBox, QStringLiteral("Enable automatic processing"),
             QRect(145, 104, 200, 10), Group},
            {IDC_INHERIT, ControlKind::PushButton, QStringLiteral(" Inherit"), QRect(145, 124, 60, 15),
             Group},
            {IDC_UNDO, ControlKind::PushButton, QStringLiteral("Undo"), QRect(211, 124, 60, 15), Disabled},
            {IDC_INCOMING, ControlKind::CheckBox, QStringLiteral("Use this rule for incoming message"),
             QRect(145, 150, 200, 10), Hidden | Group},
            {IDC_OUTGOING, ControlKind::CheckBox, QStringLiteral("Use tins rule for Outgoing Message"),
             QRect(145, 164, 200, 10), Hidden},
        }));
    // The two buttons span exactly the list below them: 302 + 68, a gap of 4, then 374 + 68 ends
    // at 442, the same as 302 + 140. Move or widen them together.
    registerTemplate(page(IDD_SOURCE_PAGE,
                          {
                              {-1, ControlKind::GroupBox, {}, QRect(114, 59, 334, 196), 0},
                              {IDC_FOLDER_TREE, ControlKind::CheckTree, {}, QRect(121, 70, 175, 178), Group},
                              {IDC_SELECT_ALL, ControlKind::PushButton, QStringLiteral("Select All"),
                               QRect(302, 70, 68, 15), Group},
                              {IDC_UNSELECT_ALL, ControlKind::PushButton, QStringLiteral("Unselect All"),
                               QRect(374, 70, 68, 15), 0},
                              {IDC_SELECTED_FOLDERS,
                               ControlKind::ListCtrl,
                               {},
                               QRect(302, 90, 140, 158),
                               Group | AlwaysShowSelection},
                          }));
    // Four columns with gaps of 5: variables from 122 to 242, include and exclude buttons from 247
    // to 269, selected variables from 274 to 414, and the move buttons from 419 to 441. The
    // buttons in the two narrow columns have no caption here, so their faces must be set by the
    // window's code.
    registerTemplate(page(
        IDD_TARGET_PAGE,
        {
            {-1, ControlKind::GroupBox, {}, QRect(114, 59, 334, 196), 0},
            {-1, ControlKind::Static, QStringLiteral("Select Target Folder:"), QRect(122, 66, 100, 9), 0},
            {IDC_TARGET_FOLDER, ControlKind::Edit, {}, QRect(122, 77, 258, 13), Group, 255},
            {IDC_BROWSE, ControlKind::PushButton, QStringLiteral("Browse..."), QRect(384, 76, 58, 15), Group},
            {IDC_CREATE_SUB_FOLDER, ControlKind::CheckBox, QStringLiteral("Create Sub Folder"),
             QRect(122, 96, 120, 10), Group},
            {IDC_SUB_FOLDER_LABEL, ControlKind::Static,
             QStringLiteral("Select variable(s) for sub folder hierarchy"), QRect(122, 109, 220, 9), 0},
            {IDC_VARIABLES_LABEL, ControlKind::Static, QStringLiteral("Variables:"), QRect(122, 121, 90, 9),
             0},
            {IDC_VARIABLES, ControlKind::ListBox, {}, QRect(122, 131, 120, 76), Group | Sorted},
            {IDC_INCLUDE, ControlKind::PushButton, {}, QRect(247, 133, 22, 15), Group},
            {IDC_INCLUDE_ALL, ControlKind::PushButton, {}, QRect(247, 151, 22, 15), 0},
            {IDC_EXCLUDE, ControlKind::PushButton, {}, QRect(247, 169, 22, 15), 0},
            {IDC_EXCLUDE_ALL, ControlKind::PushButton, {}, QRect(247, 187, 22, 15), 0},
            {IDC_SELECTED_LABEL, ControlKind::Static, QStringLiteral("Selected variables :"),
             QRect(274, 121, 90, 9), 0},
            {IDC_SELECTED_VARIABLES, ControlKind::ListBox, {}, QRect(274, 131, 140, 76), Group | Sorted},
            {IDC_MOVE_UP, ControlKind::PushButton, {}, QRect(419, 146, 22, 15), Group},
            {IDC_MOVE_DOWN, ControlKind::PushButton, {}, QRect(419, 166, 22, 15), 0},
            {IDC_REMOVE_RE_FW, ControlKind::CheckBox, QStringLiteral("Remove RE or FW from subject"),
             QRect(122, 214, 150, 10), Group},
            {IDC_DATE_FORMAT, ControlKind::PushButton, QStringLiteral("Date format..."),
             QRect(274, 211, 80, 15), Group},
            {IDC_FOLDER_SAMPLE_LABEL, ControlKind::Static, QStringLiteral("Folder Name Sample:"),
             QRect(122, 236, 90, 9), 0},
            {IDC_FOLDER_SAMPLE, ControlKind::Edit, {}, QRect(214, 234, 228, 13), Group | ReadOnly},
        }));
    // Order matters more than position here. The three mode radios stand together, the first with
    // Group, and the next Group flag ends their run; so the message value list is declared after
    // the third radio although it sits above it on screen. The radios for existing files form a
    // second run in the same way, with the counter format controls after them. The hidden ZIP note
    // shares the place of the "Append a unique count" radio, so only one of the two should be
    // visible at a time.
    registerTemplate(
        page(IDD_FILE_RENAMING_PAGE,
             {
                 {-1, ControlKind::GroupBox, {}, QRect(114, 59, 334, 196), 0},
                 {IDC_MODE_KEEP, ControlKind::Radio, QStringLiteral("No changes in attachment name"),
                  QRect(122, 66, 200, 10), Group},
                 {IDC_MODE_MESSAGE_VALUE, ControlKind::Radio,
                  QStringLiteral("Change attachment name according to message"), QRect(122, 80, 280, 10), 0},
                 {IDC_MODE_VARIABLES, ControlKind::Radio,
                  QStringLiteral("Change attachment name in advance format"), QRect(122, 112, 280, 10), 0},
                 {IDC_MESSAGE_VALUE, ControlKind::ComboDropList, {}, QRect(134, 93, 200, 80), Group},
                 {IDC_DATE_FORMAT, ControlKind::PushButton, QStringLiteral("Date format"),
                  QRect(340, 92, 80, 15), 0},
                 {IDC_VARIABLES_TEXT, ControlKind::Edit, {}, QRect(134, 125, 200, 13), ReadOnly},
                 {IDC_SELECT_VARIABLES, ControlKind::PushButton, QStringLiteral("Variables..."),
                  QRect(340, 124, 80, 15), 0},
                 {IDC_IF_FILE_EXISTS_GROUP, ControlKind::GroupBox,
                  QStringLiteral("If file exists in target folder"), QRect(122, 146, 318, 70), 0},
                 {IDC_ZIP_COUNT_NOTE, ControlKind::Static,
                  QStringLiteral("Append a unique count in file name if file exists in ZIP:"),
                  QRect(130, 160, 250, 9), Hidden},
                 {IDC_APPEND_COUNT, ControlKind::Radio, QStringLiteral("Append a unique count in file name"),
                  QRect(130, 159, 160, 10), Group},
                 {IDC_DO_NOT_SAVE, ControlKind::Radio, QStringLiteral("Do not save file"),
                  QRect(130, 181, 160, 10), 0},
                 {IDC_OVERWRITE, ControlKind::Radio, QStringLiteral("Overwrite file"),
                  QRect(130, 196, 160, 10), 0},
                 {IDC_COUNTER_FORMAT_TEXT, ControlKind::Edit, {}, QRect(294, 158, 50, 13), Group | ReadOnly},
                 {IDC_SELECT_COUNTER_FORMAT, ControlKind::PushButton, QStringLiteral("Counter format..."),
                  QRect(348, 157, 86, 15), 0},
                 {-1, ControlKind::Static, QStringLiteral("File Name Sample:"), QRect(122, 231, 82, 9), 0},
                 {IDC_FILE_NAME_SAMPLE, ControlKind::Edit, {}, QRect(206, 229, 234, 13), Group | ReadOnly},
             }));
    // Registered with the common page size and no controls at all.
    registerTemplate(page(IDD_FILTER_PAGE));
    RegisterArchiveFilterTemplates();

    // The dialogs from here on share a button layout: OK and Cancel are 50 by 14 with a gap of 4,
    // and Cancel usually ends 7 units from the right and bottom edges. Here 117 + 50 is 167 of
    // 174, and 29 + 14 is 43 of 50. Changing a dialog's size means moving both buttons.
    registerTemplate(
        {IDD_COUNTER_FORMAT,
         QStringLiteral("Choose the counter format"),
         QSize(174, 50),
         {
             {-1, ControlKind::Static, QStringLiteral("Counter format:"), QRect(7, 10, 64, 9), 0},
             {IDC_COUNTER_FORMAT, ControlKind::ComboDropList, {}, QRect(74, 8, 93, 80), Group | Sorted},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(63, 29, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(117, 29, 50, 14), 0},
         }});
    // The height of a combo box includes its dropped list. That is why 120 units are given in a
    // dialog only 65 high, and why the rectangle reaches across the sample line below it.
    registerTemplate(
        {IDD_DATE_FORMAT,
         QStringLiteral("Choose a date format"),
         QSize(205, 65),
         {
             {-1, ControlKind::Static, QStringLiteral("Date Format :"), QRect(7, 10, 60, 9), 0},
             {IDC_DATE_PATTERN, ControlKind::ComboDropList, {}, QRect(69, 8, 129, 120), Group | Sorted},
             {-1, ControlKind::Static, QStringLiteral("Date Sample:"), QRect(7, 27, 60, 9), 0},
             {IDC_DATE_SAMPLE, ControlKind::Edit, {}, QRect(69, 25, 129, 13), Group | ReadOnly},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(94, 44, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(148, 44, 50, 14), 0},
         }});
    // Uses the same control ids as the variable lists of the target page, from the heading label
    // to the date format button, so code working by these ids fits both windows. Only the places
    // and some texts differ; IDC_SUB_FOLDER_LABEL, for instance, introduces file name variables
    // here.
    registerTemplate(
        {IDD_RENAMING_INSTANCE_LIST,
         QStringLiteral("Instance of variables"),
         QSize(313, 164),
         {
             {IDC_SUB_FOLDER_LABEL, ControlKind::Static,
              QStringLiteral("Select variable for file name advanced format"), QRect(7, 7, 250, 9), 0},
             {IDC_VARIABLES_LABEL, ControlKind::Static, QStringLiteral("Variables:"), QRect(7, 20, 100, 9),
              0},
             {IDC_VARIABLES, ControlKind::ListBox, {}, QRect(7, 30, 120, 90), Group | Sorted},
             {IDC_INCLUDE, ControlKind::PushButton, {}, QRect(133, 36, 22, 15), Group},
             {IDC_INCLUDE_ALL, ControlKind::PushButton, {}, QRect(133, 55, 22, 15), 0},
             {IDC_EXCLUDE, ControlKind::PushButton, {}, QRect(133, 74, 22, 15), 0},
             {IDC_EXCLUDE_ALL, ControlKind::PushButton, {}, QRect(133, 93, 22, 15), 0},
             {IDC_SELECTED_LABEL, ControlKind::Static, QStringLiteral("Selected variables :"),
              QRect(161, 20, 100, 9), 0},
             {IDC_SELECTED_VARIABLES, ControlKind::ListBox, {}, QRect(161, 30, 120, 90), Group | Sorted},
             {IDC_MOVE_UP, ControlKind::PushButton, {}, QRect(286, 50, 22, 15), Group},
             {IDC_MOVE_DOWN, ControlKind::PushButton, {}, QRect(286, 70, 22, 15), 0},
             {IDC_REMOVE_RE_FW, ControlKind::CheckBox, QStringLiteral("Remove RE or FW from subject"),
              QRect(7, 127, 150, 10), Group},
             {IDC_DATE_FORMAT, ControlKind::PushButton, QStringLiteral("Date format..."),
              QRect(161, 124, 80, 15), Group},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(202, 144, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(256, 144, 50, 14), 0},
         }});
    // A plain tree without check boxes, unlike the folder trees of the source page and the restore
    // dialog.
    registerTemplate(
        {IDD_MESSAGE_FOLDER,
         QStringLiteral("Select Message Folder"),
         QSize(186, 206),
         {
             {IDC_MESSAGE_FOLDER_TREE, ControlKind::Tree, {}, QRect(7, 7, 172, 172), Group},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(75, 185, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(129, 185, 50, 14), 0},
         }});
    // The order of the two radios gives the restore kind its number. The dialog exchanges the pair
    // through the first id, IDC_RESTORE_DELETED, so deleted attachments are 0 and shortcuts with
    // text descriptions are 1; swapping the entries would swap the meaning. The tree and the
    // selected list take the same ids as on the source page.
    registerTemplate(
        {IDD_RESTORE_FOLDER,
         QStringLiteral("Select Folder"),
         QSize(338, 235),
         {
             {IDC_SELECT_ALL, ControlKind::PushButton, QStringLiteral("Select All"), QRect(7, 7, 68, 15),
              Group},
             {IDC_UNSELECT_ALL, ControlKind::PushButton, QStringLiteral("Unselect All"), QRect(79, 7, 68, 15),
              0},
             {IDC_FOLDER_TREE, ControlKind::CheckTree, {}, QRect(7, 26, 160, 160), Group},
             {IDC_SELECTED_FOLDERS, ControlKind::ListCtrl, {}, QRect(173, 26, 158, 160), Group},
             {IDC_RESTORE_DELETED, ControlKind::Radio, QStringLiteral("Restore deleted attachment"),
              QRect(7, 192, 200, 10), Group},
             {IDC_RESTORE_LINKS, ControlKind::Radio,
              QStringLiteral("Restore from shortcuts and text description"), QRect(7, 204, 200, 10), 0},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(227, 214, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(281, 214, 50, 14), 0},
         }});
    // The label is empty and has to be filled by the window's code. OK starts disabled, so that
    // code must also enable it once there is something to accept.
    registerTemplate(
        {IDD_ADD_TEXT,
         QStringLiteral("Add  "),
         QSize(193, 62),
         {
             {IDC_ADD_LABEL, ControlKind::Static, {}, QRect(7, 7, 179, 9), 0},
             {IDC_ADD_TEXT, ControlKind::Edit, {}, QRect(7, 18, 179, 13), Group, 256},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(82, 41, 50, 14),
              Group | Disabled},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(136, 41, 50, 14), 0},
         }});
    // OK starts disabled here too. The file types go into a multi-line field, and the note under
    // it shows the expected notation, each pattern in its own angle brackets.
    registerTemplate(
        {IDD_ADD_CATEGORY,
         QStringLiteral("Add new category"),
         QSize(249, 162),
         {
             {-1, ControlKind::Static, QStringLiteral("Category Name:"), QRect(7, 9, 70, 9), 0},
             {IDC_CATEGORY_NAME, ControlKind::Edit, {}, QRect(80, 7, 162, 13), Group},
             {-1, ControlKind::Static, QStringLiteral(" File type:"), QRect(7, 27, 70, 9), 0},
             {IDC_FILE_TYPES, ControlKind::MultiEdit, {}, QRect(80, 25, 162, 90), Group},
             {-1, ControlKind::Static, QStringLiteral("File type example is <*.txt><*.Doc>"),
              QRect(80, 119, 162, 9), 0},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(138, 141, 50, 14),
              Group | Disabled},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(192, 141, 50, 14), 0},
         }});
    // Cancel is hidden and OK takes the corner where Cancel usually sits: 162 + 50 is 212 of 219.
    // The three item buttons end at that same edge, as does the list. Edit and Remove start
    // disabled, while Add is available from the start. The list reuses the id
    // IDC_SELECTED_FOLDERS, and the title is left empty.
    registerTemplate(
        {IDD_PROCESS_CONTENT,
         QString(),
         QSize(219, 174),
         {
             {IDC_ITEM_LIST_LABEL, ControlKind::Static, {}, QRect(7, 7, 150, 9), 0},
             {IDC_ITEM_ADD, ControlKind::PushButton, {}, QRect(152, 18, 18, 15), Group},
             {IDC_ITEM_EDIT, ControlKind::PushButton, {}, QRect(173, 18, 18, 15), Disabled},
             {IDC_ITEM_REMOVE, ControlKind::PushButton, {}, QRect(194, 18, 18, 15), Disabled},
             {IDC_SELECTED_FOLDERS,
              ControlKind::ListCtrl,
              {},
              QRect(7, 36, 205, 112),
              Group | SingleSelect | AlwaysShowSelection},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(162, 153, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(108, 153, 50, 14), Hidden},
         }});
    // SingleSelect limits the choice to one rule, and AlwaysShowSelection keeps it visible while
    // the focus is on a button.
    registerTemplate(
        {IDD_PICK_RULE,
         QStringLiteral("Rule List"),
         QSize(166, 163),
         {
             {IDC_RULE_LIST,
              ControlKind::ListCtrl,
              {},
              QRect(7, 7, 152, 128),
              Group | SingleSelect | AlwaysShowSelection},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(55, 142, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(109, 142, 50, 14), 0},
         }});
    // The edit field has the same id as the rule name on the general page; the two never meet,
    // because they belong to different templates.
    registerTemplate(
        {IDD_UNIQUE_RULE_NAME,
         QStringLiteral("Rule Name"),
         QSize(177, 57),
         {
             {-1, ControlKind::Static, QStringLiteral("Rule Name"), QRect(7, 12, 48, 9), 0},
             {IDC_RULE_NAME, ControlKind::Edit, {}, QRect(57, 10, 113, 13), Group},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(66, 36, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(120, 36, 50, 14), 0},
         }});
    // Two-line labels leave the numbers room for all nine digits.
    registerTemplate(
        {IDD_FILE_SIZE,
         QStringLiteral("File Size"),
         QSize(185, 81),
         {
             {IDC_MIN_LABEL, ControlKind::Static, QStringLiteral("File size greater than or equal to:"),
              QRect(7, 7, 98, 18), 0},
             {IDC_MIN_SIZE, ControlKind::Edit, {}, QRect(108, 9, 48, 13), Group | Number | RightAlign},
             {IDC_MIN_SPIN, ControlKind::UpDown, {}, QRect(156, 9, 10, 13), 0},
             {-1, ControlKind::Static, QStringLiteral("Kb"), QRect(168, 11, 14, 9), 0},
             {IDC_MAX_LABEL, ControlKind::Static, QStringLiteral("File size less than or equal to:"),
              QRect(7, 31, 98, 18), 0},
             {IDC_MAX_SIZE, ControlKind::Edit, {}, QRect(108, 33, 48, 13), Group | Number | RightAlign},
             {IDC_MAX_SPIN, ControlKind::UpDown, {}, QRect(156, 33, 10, 13), 0},
             {-1, ControlKind::Static, QStringLiteral("Kb"), QRect(168, 35, 14, 9), 0},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(74, 60, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(128, 60, 50, 14), 0},
         }});
    // Shares the list id with the rule picker but omits SingleSelect, so several addresses can be
    // selected together. OK starts disabled.
    registerTemplate(
        {IDD_CSV_SELECT_NAME,
         QStringLiteral("Select allowed addresses"),
         QSize(161, 172),
         {
             {IDC_RULE_LIST, ControlKind::ListCtrl, {}, QRect(7, 7, 147, 137), Group | AlwaysShowSelection},
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(50, 151, 50, 14),
              Group | Disabled},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(104, 151, 50, 14), 0},
         }});
    // Holds only the two buttons; the area above them, down to y 159, is empty in the template.
    registerTemplate(
        {IDD_EDIT_TEMPLATE,
         QStringLiteral("Edit Templete"),
         QSize(316, 180),
         {
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(205, 159, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(259, 159, 50, 14), 0},
         }});
    // Being part of the same guarded run, this set is also registered once through this path.
    RegisterActionSchedulingOtherTemplates();
}

}  // namespace

// Cheap to call before each window is made: after the first run it does nothing. If several
// threads arrive together, std::call_once lets one register and holds the others until it is done,
// so on return the templates are there. An exception leaves the flag unset and the next call tries
// again. The registration functions must not call back into this one, as they would wait for
// themselves.
void RegisterRuleWindowTemplates() {
    static std::once_flag once;
    std::call_once(once, registerAll);
}

#include "Selvorant/RuleTemplates.h"

#include <mutex>

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "platform/ui/Dialog.h"

using namespace platform::ui;

namespace {

const QSize kPageSize(450, 262);

DialogTemplate page(int id, std::vector<ControlSpec> controls = {}) {
    return {id, QString(), kPageSize, std::move(controls)};
}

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
    for (int id : {IDD_ARCHIVE_PAGE, IDD_TARGET_PAGE, IDD_FILTER_PAGE, IDD_ACTION_ON_MESSAGE_PAGE,
                   IDD_SCHEDULING_PAGE, IDD_OTHER_PAGE, IDD_FILE_RENAMING_PAGE})
        registerTemplate(page(id));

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
    registerTemplate(
        {IDD_EDIT_TEMPLATE,
         QStringLiteral("Edit Templete"),
         QSize(316, 180),
         {
             {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(205, 159, 50, 14), Group},
             {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(259, 159, 50, 14), 0},
         }});
    RegisterActionSchedulingOtherTemplates();
}

}  // namespace

void RegisterRuleWindowTemplates() {
    static std::once_flag once;
    std::call_once(once, registerAll);
}

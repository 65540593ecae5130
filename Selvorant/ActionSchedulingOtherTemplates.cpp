/*
 * Lays out three wizard pages as plain data. One builder per page returns a complete
 * DialogTemplate, and the registering function hands all three to the dialog kit under their IDD
 * numbers. No behaviour is attached here: the Disabled and Hidden flags only fix the state a page
 * opens in, and the code that runs the page has to change it. The IDC numbers are the link between
 * that code and the layout.
 */
#include "Selvorant/ActionSchedulingOtherTemplates.h"

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/Dialog.h"

using namespace platform::ui;

namespace {

// Shared by the three pages. Every rectangle below has to fit in it; the Browse button, for one,
// ends at 384 + 58 = 442 of 450.
const QSize kPageSize(450, 262);

// Latin-1 turns each byte into one character, so captions must stay within that set: an accented
// letter stored as two UTF-8 bytes would show as two characters.
QString text(const char* latin1) { return QString::fromLatin1(latin1); }

// The watermark and the step labels take the left 110 units, the banner the top 56.
DialogTemplate actionPage() {
    // In each pair of radio buttons the first carries Group and the second 0, and the next control
    // opens a new group, which keeps the pairs independent of each other. The folder box is
    // ReadOnly, so its text has to be set by code. The flag list's height runs over the rows below
    // it (79 + 120 = 199), which is room for the opened list, as in Windows dialog templates.
    return {
        IDD_ACTION_ON_MESSAGE_PAGE,
        QString(),
        kPageSize,
        {
            {IDC_ACTION_FLAG, ControlKind::CheckBox, text("Mark message with flag of specific color"),
             QRect(122, 64, 220, 10), Group},
            {IDC_ACTION_FLAG_LABEL, ControlKind::Static, text("Flag color:"), QRect(136, 81, 46, 9),
             Disabled},
            {IDC_ACTION_FLAG_LIST,
             ControlKind::ComboDropList,
             {},
             QRect(186, 79, 110, 120),
             Group | Disabled},
            {IDC_ACTION_MARK, ControlKind::CheckBox, text("Mark message"), QRect(122, 99, 150, 10), Group},
            {IDC_ACTION_MARK_READ, ControlKind::Radio, text("Mark as read"), QRect(136, 113, 90, 10), Group},
            {IDC_ACTION_MARK_UNREAD, ControlKind::Radio, text("Mark as unread"), QRect(236, 113, 90, 10), 0},
            {IDC_ACTION_COPY_MOVE, ControlKind::CheckBox, text("Copy or Move message"),
             QRect(122, 131, 150, 10), Group},
            {IDC_ACTION_COPY, ControlKind::Radio, text("Copy message"), QRect(136, 145, 90, 10), Group},
            {IDC_ACTION_MOVE, ControlKind::Radio, text("Move message"), QRect(236, 145, 90, 10), 0},
            {IDC_ACTION_FOLDER_LABEL, ControlKind::Static, text("Folder name:"), QRect(136, 162, 58, 9),
             Group | Disabled},
            {IDC_ACTION_FOLDER, ControlKind::Edit, {}, QRect(196, 160, 184, 13), Group | ReadOnly},
            {IDC_ACTION_BROWSE, ControlKind::PushButton, text("Browse..."), QRect(384, 159, 58, 15), Group},
            {IDC_ACTION_ATTACHMENTS, ControlKind::CheckBox, text("Action on saved attachments"),
             QRect(122, 183, 200, 10), Group},
            {IDC_ACTION_DELETE, ControlKind::Radio, text("Delete the attachments from the message"),
             QRect(136, 197, 250, 10), Group},
            {IDC_ACTION_SHORTCUT, ControlKind::Radio, text("Delete the attachments and leave a shortcut"),
             QRect(136, 211, 250, 10), 0},
            {IDC_ACTION_DESCRIPTION, ControlKind::Radio,
             text("Delete the attachments and leave a text description"), QRect(136, 225, 250, 10), 0},
            {IDC_ACTION_EDIT_TEMPLATE, ControlKind::PushButton, text("Edit Template"),
             QRect(384, 223, 58, 15), Group | Hidden | Disabled},
        }};
}

// Built in three parts, because the seven day boxes come from a loop. Only the first check box
// starts enabled; the rest of the page stays disabled until code enables it.
DialogTemplate schedulingPage() {
    DialogTemplate t{
        IDD_SCHEDULING_PAGE,
        QString(),
        kPageSize,
        {
            {IDC_SCHEDULE_ON, ControlKind::CheckBox, text("Rule will be automatically executed"),
             QRect(122, 64, 200, 10), Group},
            {IDC_SCHEDULE_START_TIME_LABEL, ControlKind::Static, text("Starting at"), QRect(136, 84, 60, 9),
             Disabled},
            {IDC_SCHEDULE_START_TIME,
             ControlKind::Time,
             {},
             QRect(210, 82, 70, 13),
             Group | Disabled | RightAlign},
            {IDC_SCHEDULE_DAYS_LABEL, ControlKind::Static, text("On"), QRect(136, 104, 60, 9), Disabled},
        }};
    const char* const days[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
    // The ids must stay consecutive from Monday, as each is computed. For Sunday, day 6, the id is
    // 1225 + 6 = 1231, which is IDC_SCHEDULE_SUNDAY, and the box starts at 210 + 33 * 6 = 408 and
    // ends at 440, still on the page. Only Monday carries Group, so the seven boxes form one
    // group.
    for (int day = 0; day < 7; ++day)
        t.controls.push_back({IDC_SCHEDULE_MONDAY + day, ControlKind::CheckBox, text(days[day]),
                              QRect(210 + 33 * day, 103, 32, 10), (day == 0 ? Group : 0u) | Disabled});
    // The two end date radios must stay next to each other: Group on the first opens their set,
    // and Group on the date box after them closes it.
    const ControlSpec rest[] = {
        {IDC_SCHEDULE_START_DATE_LABEL, ControlKind::Static, text("Start Date"), QRect(136, 124, 60, 9),
         Group | Disabled},
        {IDC_SCHEDULE_START_DATE,
         ControlKind::DateTime,
         {},
         QRect(210, 122, 70, 13),
         Group | Disabled | RightAlign},
        {IDC_SCHEDULE_HAS_END_DATE, ControlKind::Radio, text("End Date"), QRect(136, 143, 60, 10),
         Group | Disabled},
        {IDC_SCHEDULE_NO_END_DATE, ControlKind::Radio, text("No End Date"), QRect(136, 158, 70, 10),
         Disabled},
        {IDC_SCHEDULE_END_DATE,
         ControlKind::DateTime,
         {},
         QRect(210, 141, 70, 13),
         Group | Disabled | RightAlign},
        {IDC_SCHEDULE_SELECTION_LABEL, ControlKind::Static, text("Apply this rule to"),
         QRect(136, 182, 72, 9), Disabled},
        {IDC_SCHEDULE_SELECTION, ControlKind::ComboDropList, {}, QRect(210, 180, 100, 60), Group | Disabled},
        {IDC_SCHEDULE_IGNORE_PROCESSED, ControlKind::CheckBox,
         text("Ignore messages that have been processed earlier "), QRect(136, 201, 220, 10),
         Group | Disabled},
        {IDC_SCHEDULE_SKIP_ROLLBACK, ControlKind::CheckBox, text("Skip rollback information "),
         QRect(136, 215, 220, 10), Group | Disabled},
    };
    // Appending keeps the list in the order the page reads: start time, days, then dates and
    // options.
    t.controls.insert(t.controls.end(), std::begin(rest), std::end(rest));
    return t;
}

DialogTemplate otherPage() {
    // The captions share the id -1 and so cannot be told apart by number; one that code has to
    // change needs an id of its own. The three log options under "Enable Log" and the sample row
    // start hidden, not just disabled.
    return {
        IDD_OTHER_PAGE,
        QString(),
        kPageSize,
        {
            {-1, ControlKind::Static,
             text("Default in folder name if file path is greater than 240 characters"),
             QRect(122, 66, 300, 9), 0},
            {IDC_OTHER_FOLDER_TOKEN, ControlKind::ComboDropList, {}, QRect(136, 78, 80, 120), Group},
            {-1, ControlKind::Static,
             text("Default in file name if file name is greater than 255 characters"), QRect(122, 99, 300, 9),
             0},
            {IDC_OTHER_FILE_TOKEN, ControlKind::ComboDropList, {}, QRect(136, 111, 80, 120), Group},
            {-1, ControlKind::Static, text("Default in ZIP name if ZIP name is greater than 255 characters"),
             QRect(122, 132, 300, 9), 0},
            {IDC_OTHER_ZIP_TOKEN, ControlKind::ComboDropList, {}, QRect(136, 144, 80, 120), Group},
            {IDC_OTHER_ENABLE_LOG, ControlKind::CheckBox, text("Enable Log"), QRect(122, 167, 100, 10),
             Group},
            {IDC_OTHER_EVENT_LOG, ControlKind::CheckBox, text("Entry in event log"), QRect(136, 181, 150, 10),
             Group | Hidden},
            {IDC_OTHER_SOFTWARE_LOG, ControlKind::CheckBox, text("Entry in software log "),
             QRect(136, 195, 150, 10), Group | Hidden},
            {IDC_OTHER_FAILURE_ONLY_LOG, ControlKind::CheckBox, text("Only for failure rule "),
             QRect(136, 209, 150, 10), Group | Hidden},
            {-1, ControlKind::Static, text("File Name Sample:"), QRect(122, 232, 70, 9), Hidden},
            {IDC_OTHER_SAMPLE, ControlKind::Edit, {}, QRect(194, 230, 246, 13), Group | ReadOnly | Hidden},
        }};
}

}  // namespace

// Has to run before a page with one of these numbers is created. The order of the three calls does
// not matter, since each template has its own number.
void RegisterActionSchedulingOtherTemplates() {
    registerTemplate(actionPage());
    registerTemplate(schedulingPage());
    registerTemplate(otherPage());
}

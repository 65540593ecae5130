/*
 * Describes the wizard page for ZIP settings as one literal template and registers it with the
 * dialog kit under IDD_ARCHIVE_PAGE. It holds layout only: which fields apply to the chosen
 * options is left to the code that runs the page.
 */
#include "Selvorant/ArchiveFilterTemplates.h"

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/Dialog.h"

using namespace platform::ui;

void RegisterArchiveFilterTemplates() {
    // No control starts disabled or hidden, so the page's code must set the state that fits the
    // rule. The size repeats the 450 by 262 of the other wizard pages and should change together
    // with theirs. The frame comes first and encloses all the other controls, from 114 to 448
    // across and 59 to 255 down. The spin control touches its number box, which ends at 286 + 52 =
    // 338; move the two together. The Group flag on the single ZIP box ends the radio pair above
    // it.
    registerTemplate(
        {IDD_ARCHIVE_PAGE,
         QString(),
         QSize(450, 262),
         {
             {-1, ControlKind::GroupBox, {}, QRect(114, 59, 334, 196), 0},
             {IDC_DO_NOT_COMPRESS, ControlKind::Radio, QStringLiteral("Do not compress attachment(s)"),
              QRect(122, 68, 160, 10), Group},
             {IDC_COMPRESS, ControlKind::Radio, QStringLiteral("Compress attachment(s)"),
              QRect(122, 81, 160, 10), 0},
             {IDC_SINGLE_ZIP, ControlKind::CheckBox,
              QStringLiteral("Add all attachments in a single ZIP file"), QRect(134, 96, 176, 10), Group},
             {IDC_ZIP_NAME, ControlKind::ComboDropList, {}, QRect(312, 94, 128, 80), Group},
             {IDC_DATE_FORMAT, ControlKind::PushButton, QStringLiteral("Date format..."),
              QRect(370, 110, 70, 15), Group},
             {IDC_PROTECT, ControlKind::CheckBox, QStringLiteral("Protect ZIP file with password"),
              QRect(134, 118, 150, 10), Group},
             {IDC_PASSWORD_LABEL, ControlKind::Static, QStringLiteral("Password:"), QRect(146, 134, 78, 9),
              0},
             {IDC_PASSWORD, ControlKind::Edit, {}, QRect(228, 132, 80, 13), Group | Password, 10},
             {IDC_CONFIRM_LABEL, ControlKind::Static, QStringLiteral("Confirm Password:"),
              QRect(146, 150, 78, 9), 0},
             {IDC_CONFIRM_PASSWORD, ControlKind::Edit, {}, QRect(228, 148, 80, 13), Group | Password},
             {IDC_MIN_COMPRESS_LABEL, ControlKind::Static,
              QStringLiteral("Do not compress file smaller than"), QRect(134, 172, 150, 9), 0},
             {IDC_MIN_COMPRESS_SIZE,
              ControlKind::Edit,
              {},
              QRect(286, 170, 52, 13),
              Group | Number | RightAlign},
             {IDC_MIN_COMPRESS_SPIN, ControlKind::UpDown, {}, QRect(338, 170, 10, 13), 0},
             {IDC_MIN_COMPRESS_KB, ControlKind::Static, QStringLiteral("Kb"), QRect(352, 172, 14, 9), 0},
             {IDC_EXCLUDED_LABEL, ControlKind::Static, QStringLiteral("Do not compress these file types"),
              QRect(134, 190, 150, 9), 0},
             {IDC_EXCLUDED_TYPES, ControlKind::Edit, {}, QRect(286, 188, 154, 13), Group},
             {IDC_EXCLUDED_EXAMPLE, ControlKind::Static,
              QStringLiteral("File type example is <*.zip><*.rar>"), QRect(286, 204, 154, 9), 0},
             {IDC_ZIP_SAMPLE_LABEL, ControlKind::Static, QStringLiteral("Zip Sample:"),
              QRect(134, 226, 50, 9), 0},
             {IDC_ZIP_SAMPLE, ControlKind::Edit, {}, QRect(186, 224, 254, 13), ReadOnly},
         }});
}

// The rule editing windows: the templates and control ids of the rule wizard's last three steps,
// what happens to a message, the schedule and the additional settings.
#pragma once

enum : int {
    IDI_CHOOSE_MESSAGE_FOLDER = 217,
};

// Controls of the step that acts on the message.
enum : int {
    IDC_ACTION_FLAG = 1105,
    IDC_ACTION_EDIT_TEMPLATE = 1111,
    IDC_ACTION_FLAG_LIST = 1112,
    IDC_ACTION_BROWSE = 1117,
    IDC_ACTION_MARK_READ = 1247,
    IDC_ACTION_MARK_UNREAD = 1248,
    IDC_ACTION_MARK = 1260,
    IDC_ACTION_COPY_MOVE = 1261,
    IDC_ACTION_COPY = 1262,
    IDC_ACTION_MOVE = 1263,
    IDC_ACTION_FOLDER = 1264,
    IDC_ACTION_FLAG_LABEL = 1268,
    IDC_ACTION_DELETE = 1269,
    IDC_ACTION_SHORTCUT = 1270,
    IDC_ACTION_DESCRIPTION = 1271,
    IDC_ACTION_ATTACHMENTS = 1272,
    IDC_ACTION_FOLDER_LABEL = 1273,
};

// Controls of the schedule step; the seven day boxes run Monday to Sunday.
enum : int {
    IDC_SCHEDULE_SELECTION = 1038,
    IDC_SCHEDULE_IGNORE_PROCESSED = 1039,
    IDC_SCHEDULE_START_DATE = 1063,
    IDC_SCHEDULE_END_DATE = 1064,
    IDC_SCHEDULE_HAS_END_DATE = 1065,
    IDC_SCHEDULE_NO_END_DATE = 1066,
    IDC_SCHEDULE_START_TIME_LABEL = 1073,
    IDC_SCHEDULE_START_TIME = 1075,
    IDC_SCHEDULE_SKIP_ROLLBACK = 1166,
    IDC_SCHEDULE_ON = 1168,
    IDC_SCHEDULE_MONDAY = 1225,
    IDC_SCHEDULE_SUNDAY = 1231,
    IDC_SCHEDULE_START_DATE_LABEL = 1232,
    IDC_SCHEDULE_DAYS_LABEL = 1233,
    IDC_SCHEDULE_SELECTION_LABEL = 1234,
};

// Controls of the additional settings step.
enum : int {
    IDC_OTHER_FOLDER_TOKEN = 1016,
    IDC_OTHER_FILE_TOKEN = 1017,
    IDC_OTHER_ZIP_TOKEN = 1018,
    IDC_OTHER_SAMPLE = 1040,
    IDC_OTHER_ENABLE_LOG = 1041,
    IDC_OTHER_EVENT_LOG = 1042,
    IDC_OTHER_SOFTWARE_LOG = 1043,
    IDC_OTHER_FAILURE_ONLY_LOG = 1044,
};

// Registers the three templates with the kit, over any registered before under their numbers.
void RegisterActionSchedulingOtherTemplates();

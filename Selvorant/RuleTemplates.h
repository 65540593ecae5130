// The rule editing windows' dialog templates: the nine wizard pages and the picker and option
// dialogs, registered with the kit once per process before the first of them is made.
#pragma once

// Resource numbers of the rule editing windows.
enum : int {
    IDD_GENERAL_PAGE = 132,
    IDD_SOURCE_PAGE = 133,
    IDD_ARCHIVE_PAGE = 134,
    IDD_TARGET_PAGE = 135,
    IDD_FILTER_PAGE = 136,
    IDD_ACTION_ON_MESSAGE_PAGE = 137,
    IDD_SCHEDULING_PAGE = 138,
    IDD_OTHER_PAGE = 139,
    IDD_FILE_RENAMING_PAGE = 140,
    IDD_EDIT_TEMPLATE = 149,
    IDD_PICK_RULE = 159,
    IDD_FILE_SIZE = 160,
    IDD_CSV_SELECT_NAME = 162,
    IDD_UNIQUE_RULE_NAME = 187,

    IDB_WIZARD_WATERMARK = 168,
    IDB_WIZARD_HEADER = 169,
    IDB_BANNER_GENERAL = 173,
    IDB_BANNER_SCHEDULING = 174,
    IDB_BANNER_SOURCE = 175,
    IDB_BANNER_TARGET = 176,
    IDB_BANNER_FILE_RENAMING = 177,
    IDB_BANNER_ARCHIVE = 178,
    IDB_BANNER_FILTER = 179,
    IDB_BANNER_ACTION_ON_MESSAGE = 181,
    IDB_BANNER_OTHER = 182,
    IDB_FOLDER_STRIP = 249,
    IDI_FOLDER = 165,
    IDI_STORE = 167,
    IDI_INHERIT = 219,
    IDI_UNDO = 220,
    IDI_SELECT_ALL = 221,
    IDI_UNSELECT_ALL = 222,
};

// Control ids.
enum : int {
    IDC_RULE_NAME = 1007,
    IDC_AUTOMATIC_PROCESSING = 1008,
    IDC_INCOMING = 1009,
    IDC_OUTGOING = 1010,
    IDC_FOLDER_TREE = 1011,
    IDC_SELECT_ALL = 1012,
    IDC_UNSELECT_ALL = 1013,
    IDC_MIN_SIZE = 1126,
    IDC_MIN_SPIN = 1127,
    IDC_MIN_LABEL = 1128,
    IDC_MAX_LABEL = 1129,
    IDC_MAX_SIZE = 1130,
    IDC_MAX_SPIN = 1131,
    IDC_RULE_LIST = 1132,
    IDC_INHERIT = 1198,
    IDC_SELECTED_FOLDERS = 1199,
    IDC_UNDO = 1207,
    IDC_RULE_NAME_LABEL = 1235,
};

void RegisterRuleWindowTemplates();

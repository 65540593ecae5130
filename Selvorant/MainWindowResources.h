// The main window program's own resources: the dialog templates of the main sheet's pages and
// of the Run Now dialog, the program's icons and pictures and the hyperlink targets, registered
// with the kit once per process before the first of its windows is made.
#pragma once

// Resource numbers of the main window.
enum : int {
    IDR_MAINFRAME = 128,
    IDD_MAIN_RULE_PAGE = 129,
    IDD_MAIN_ABOUT_PAGE = 131,
    IDD_RUN_NOW = 157,

    IDB_ABOUT_BACKGROUND = 201,
    IDB_ABOUT_PICTURE = 260,
    IDI_DOWN = 212,
    IDI_UP = 216,
    IDI_DELETE = 234,
    IDI_EDIT = 235,
    IDI_IMPORT = 236,
    IDI_LOG = 237,
    IDI_NEW_RULE = 238,
    IDI_RUN_NOW = 239,
    IDI_EXPORT = 240,

    IDS_COMPANY_WEBSITE = 2251,
    IDS_CONTACT_SALES = 2252,
    IDS_CONTACT_SUPPORT = 2253,
};

// Control ids.
enum : int {
    IDC_NEW_RULE = 1005,
    IDC_EDIT_RULE = 1006,
    IDC_DELETE_RULE = 1007,
    IDC_PRIORITY_UP = 1008,
    IDC_PRIORITY_DOWN = 1009,
    IDC_EXPORT_RULE = 1010,
    IDC_IMPORT_RULE = 1011,
    IDC_RUN_NOW = 1012,
    IDC_RUN_RULE_LIST = 1164,
    IDC_IGNORE_PROCESSED = 1165,
    IDC_SKIP_ROLLBACK = 1166,
    IDC_RULE_DETAILS = 1218,
    IDC_ALL_MESSAGES = 1246,
    IDC_READ_MESSAGES = 1247,
    IDC_UNREAD_MESSAGES = 1248,
    IDC_VERSION = 1250,
    IDC_COMPANY_WEBSITE = 1251,
    IDC_CONTACT_SALES = 1252,
    IDC_CONTACT_SUPPORT = 1253,
    IDC_GRID_PLACE = 1255,
    IDC_RULE_GRID = 1256,
};

// Registers the templates, icons, pictures and strings; later calls do nothing.
void RegisterMainWindowResources();

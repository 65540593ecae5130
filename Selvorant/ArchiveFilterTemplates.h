// The rule editing windows: the Archive page's and the filter pages' dialog templates and
// control ids.
#pragma once

#include "Selvorant/RuleTemplates.h"

enum : int {
    IDI_DATE_FORMAT = 218,

    IDC_PROTECT = 1161,
    IDC_PASSWORD_LABEL = 1162,
    IDC_PASSWORD = 1163,
    IDC_CONFIRM_LABEL = 1164,
    IDC_CONFIRM_PASSWORD = 1165,
    IDC_DO_NOT_COMPRESS = 1186,
    IDC_COMPRESS = 1187,
    IDC_ZIP_NAME = 1188,
    IDC_ZIP_SAMPLE_LABEL = 1192,
    IDC_MIN_COMPRESS_LABEL = 1200,
    IDC_EXCLUDED_LABEL = 1201,
    IDC_MIN_COMPRESS_SIZE = 1203,
    IDC_MIN_COMPRESS_SPIN = 1204,
    IDC_MIN_COMPRESS_KB = 1205,
    IDC_EXCLUDED_TYPES = 1206,
    IDC_SINGLE_ZIP = 1274,
    IDC_EXCLUDED_EXAMPLE = 1275,
};

// Registers the Archive page's template; RegisterRuleWindowTemplates calls it.
void RegisterArchiveFilterTemplates();

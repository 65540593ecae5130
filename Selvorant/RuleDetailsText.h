// The coloured summary of a rule that the Rules page shows under its grid: nine sections, each
// a run of texts in the heading, label, value or not-given colour, built from the rule as the
// rule store gives it.
#pragma once

#include <QString>
#include <vector>

#include "common/rules/RuleRecord.h"
#include "platform/ui/Kit.h"

constexpr platform::ui::COLORREF DETAILS_HEADING_COLOUR = 0xFF0066;
constexpr platform::ui::COLORREF DETAILS_LABEL_COLOUR = 0xFF6666;
constexpr platform::ui::COLORREF DETAILS_VALUE_COLOUR = 0;
constexpr platform::ui::COLORREF DETAILS_NOT_GIVEN_COLOUR = 0x0033FF;

struct ST_DETAILS_RUN {
    QString text;
    platform::ui::COLORREF colour = DETAILS_VALUE_COLOUR;
    friend bool operator==(const ST_DETAILS_RUN&, const ST_DETAILS_RUN&) = default;
};

// The runs in the order they are appended ("\n" a line break, "\t" a tab).
std::vector<ST_DETAILS_RUN> BuildRuleDetailsText(const ST_RULE_INFO& rule);

/*
 * Builds the dialog from its template after registering the rule window templates.
 */
#include "Selvorant/VelkoEditTemplate.h"

#include "Selvorant/RuleTemplates.h"

CVelkoEditTemplate::CVelkoEditTemplate(QWidget* parent)
    : platform::ui::Dialog((RegisterRuleWindowTemplates(), IDD_EDIT_TEMPLATE), parent) {}

CVelkoEditTemplate::~CVelkoEditTemplate() = default;

// Test support: a rule database made from the suite's schema in a folder of the test's own,
// and direct access to it for arranging rows and injecting failures.
#pragma once

#include <QString>

#include "common/rules/RuleRecord.h"

// Creates folder/Tavrindb.mdb with the eleven tables; returns its path, empty on failure.
QString CreateRuleTestDatabase(const QString& folder);

// Runs SQL on the database file directly (several statements allowed); false on failure.
bool ExecuteOnTestDatabase(const QString& path, const QString& sql, QString* error = nullptr);

// Makes every INSERT, UPDATE or DELETE (kind) on the table fail.
bool FailWritesOnTable(const QString& path, const QString& table, const QString& kind);

// Expects the two rules equal in every field the rule database keeps, as a test reads a rule
// back.
void expectSameRule(const ST_RULE_INFO& a, const ST_RULE_INFO& b);

// What the scheduler's tests share: a program folder of the test's own with a rule database,
// and the scheduler's clock set by the test.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "OrbanelScheduler/SchedulerClock.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/com/OleDateTime.h"

// Monday 14 December 2026 at the given time.
inline platform::com::OleDateTime Monday(int hour, int minute = 0, int second = 0) {
    return platform::com::OleDateTime(2026, 12, 14, hour, minute, second);
}

inline platform::com::OleDateTime TimeOfDay(int hour, int minute = 0, int second = 0) {
    return platform::com::OleDateTime(1899, 12, 30, hour, minute, second);
}

class TestClock {
public:
    explicit TestClock(platform::com::OleDateTime now) : m_now(now) {
        SetSchedulerClock([this] { return m_now; });
    }
    ~TestClock() { SetSchedulerClock({}); }
    void set(platform::com::OleDateTime now) { m_now = now; }
    platform::com::OleDateTime now() const { return m_now; }

private:
    platform::com::OleDateTime m_now;
};

// The running program's folder becomes a fresh one holding an empty rule database.
class TestProgramFolder {
public:
    TestProgramFolder() : m_old(qgetenv("TAVRIN_PROGRAM_DIR")) {
        qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
        m_database = CreateRuleTestDatabase(m_dir.path());
    }
    ~TestProgramFolder() { qputenv("TAVRIN_PROGRAM_DIR", m_old); }
    QString path() const { return m_dir.path(); }
    QString database() const { return m_database; }

    // A rule scheduled every day of the week at the time, unless the caller changes it.
    static ST_RULE_INFO ScheduledRule(const QString& name, const platform::com::OleDateTime& startTime) {
        ST_RULE_INFO rule;
        rule.generalPage.ruleName = name;
        ST_SCHEDULING_PAGE& s = rule.schedulingPage;
        s.isScheduled = 1;
        s.ignoreProcessed = 1;
        s.startTime = startTime;
        s.startDate = platform::com::OleDateTime(2026, 12, 1);
        s.noEndDate = 1;
        s.weekDays = 0x7F;
        return rule;
    }
    std::int32_t add(ST_RULE_INFO rule) {
        CRuleDatabase db(m_dir.path());
        return db.AddRule(rule) == 1 ? rule.generalPage.ruleId : 0;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    QString m_database;
};

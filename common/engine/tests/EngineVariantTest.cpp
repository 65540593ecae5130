/*
 * Checks the settings that tell the engine's three programs apart and the process-wide choice of
 * the current one. Each table row looks a program up with EngineVariantOf, then selects it with
 * SetEngineProgram and reads it back through CurrentEngineVariant.
 */
#include <gtest/gtest.h>

#include "common/engine/EngineVariant.h"

namespace {

struct VariantCase {
    const char* name;
    EngineProgram program;
    const char* logFolder;
    const char* logTag;
    bool progressGrids;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class EngineVariantTable : public ::testing::TestWithParam<VariantCase> {};

TEST_P(EngineVariantTable, EachProgramHasItsOwnLogFolderTagAndGrids) {
    const VariantCase& c = GetParam();
    const EngineVariant& v = EngineVariantOf(c.program);
    EXPECT_EQ(v.program, c.program);
    EXPECT_EQ(v.logFolder, QString::fromLatin1(c.logFolder));
    EXPECT_EQ(v.logTag, QString::fromLatin1(c.logTag));
    EXPECT_EQ(v.progressGrids, c.progressGrids);

    SetEngineProgram(c.program);
    // Addresses are compared: the current variant must be the very object that the lookup returns,
    // not an equal copy.
    EXPECT_EQ(&CurrentEngineVariant(), &v);
    // The selection outlives the test, and the default test below expects RunNow, so it is put
    // back here.
    SetEngineProgram(EngineProgram::RunNow);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, EngineVariantTable,
    ::testing::Values(VariantCase{"RunNow", EngineProgram::RunNow, "Run Now", "ZovaZirIzi", true},
                      VariantCase{"Scheduler", EngineProgram::Scheduler, "Scheduled Process", "Scheduled",
                                  false},
                      VariantCase{"MailWatcher", EngineProgram::MailWatcher, "Automatic Process",
                                  "AutomaticProcess", false}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

TEST(EngineVariant, AProgramThatNamesNothingIsTheRunNowProgram) {
    EXPECT_EQ(CurrentEngineVariant().program, EngineProgram::RunNow);
    EXPECT_EQ(CurrentEngineVariant().logTag, QStringLiteral("ZovaZirIzi"));
}

}  // namespace

#include <algorithm>
#include <string>
#include <vector>

#include "harness.hpp"

namespace {

class TypicalInput : public testing::TestWithParam<Program> {};

// Each of the seven answers its typical input in full, every byte from the
// prompt on: count-by-ten's five lines that never reach 50, hello-loops' ten
// greetings, nested-break's nothing.
TEST_P(TypicalInput, AnswersInFull)
{
    const Program& program = GetParam();
    expect_row(program, Row{program.name, program.input, program.reply});
}

// Every program the build makes is described in programs.cpp, and so has
// its typical input tested: one built without a description fails here.
TEST(EveryBuiltProgram, IsDescribed)
{
    std::vector<std::string> described;
    for (const Program& program : all_programs()) {
        described.push_back(program.name);
    }
    for (const std::string& name : built_programs()) {
        EXPECT_TRUE(std::find(described.begin(), described.end(), name) != described.end())
            << name << " is built, but tests/programs.cpp does not describe it";
    }
    EXPECT_EQ(built_programs().size(), described.size());
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, TypicalInput, testing::ValuesIn(all_programs()), param_name);

} // namespace

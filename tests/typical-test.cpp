#include <string>

#include "harness.hpp"

namespace typical_test {

class TypicalInput : public testing::TestWithParam<Program> {};

// Each of the seven answers its typical input in full, every byte from the
// prompt on: count-by-ten's five lines that never reach 50, hello-loops' ten
// greetings, nested-break's nothing.
TEST_P(TypicalInput, AnswersInFull)
{
    const Program& program = GetParam();
    expect_row(program, Row{program.name, program.input, program.reply});
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, TypicalInput, testing::ValuesIn(all_programs()), param_name);

} // namespace typical_test

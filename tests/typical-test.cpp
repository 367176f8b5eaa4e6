#include <algorithm>
#include <cctype>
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

// A program's tests answer to one name, its own spelt with underscores:
// `ctest -R tax_single` runs every test that names tax-single in any
// spelling (TaxSingle, tax-single) and no other program's.
TEST(EveryTest, NamesItsProgramOneWay)
{
    const auto letters = [](const std::string& text) {
        std::string kept;
        for (const char c : text) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                kept += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return kept;
    };
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int suite = 0; suite < tests.total_test_suite_count(); ++suite) {
        const testing::TestSuite& cases = *tests.GetTestSuite(suite);
        for (int i = 0; i < cases.total_test_count(); ++i) {
            const std::string name = std::string(cases.name()) + "." + cases.GetTestInfo(i)->name();
            int named = 0;
            for (const Program& program : all_programs()) {
                if (letters(name).find(letters(program.name)) == std::string::npos) {
                    continue;
                }
                ++named;
                if (name.find(name_of(program)) == std::string::npos) {
                    ADD_FAILURE() << name << " names " << program.name << ", but not as "
                                  << name_of(program);
                }
            }
            EXPECT_LE(named, 1) << name << " names more than one program";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, TypicalInput, testing::ValuesIn(all_programs()), param_name);

} // namespace

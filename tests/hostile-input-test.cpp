#include <map>
#include <string>
#include <tuple>

#include "answers.hpp"
#include "harness.hpp"

namespace hostile_input_test {

using namespace answers;

// Whatever arrives, each reader ends with status 0 and writes its prompt and
// exactly its answer after it, and nothing on standard error.
// Nothing after the calculators' prompts, and group 0.
const std::map<std::string, std::string> nothing_read = {
    {"tax-sentence", ""},
    {"tax-single", ""},
    {"tax-lines", ""},
    {"group-prompt", group_prompt::answer("0")},
};

// An amount that cannot be taxed: only tax-sentence says so.
std::map<std::string, std::string> untaxable(const std::string& group)
{
    return {{"tax-sentence", tax_sentence::invalid},
            {"tax-single", ""},
            {"tax-lines", ""},
            {"group-prompt", group_prompt::answer(group)}};
}

const std::map<std::string, std::string> twelve = {
    {"tax-sentence", tax_sentence::sentence("12.00", "0.00", "12.00")},
    {"tax-single", tax_single::equal("12.000000")},
    {"tax-lines", tax_lines::untaxed("12.00")},
    {"group-prompt", group_prompt::answer("12")},
};

const std::map<std::string, std::string> taxed_30000 = {
    {"tax-sentence", tax_sentence::sentence("30000.00", "5275.00", "24725.00")},
    {"tax-single", tax_single::taxed("24725.000000", "5275", "30000.000000")},
    {"tax-lines", tax_lines::taxed("30000.00", "5275", "24724.31")},
    {"group-prompt", group_prompt::answer("30000")},
};

// clang-format off
const SharedRow hostile_rows[] = {
    SharedRow{"nothing", "", nothing_read},
    SharedRow{"blanks_and_newlines", " \n\n\t \n  \n", nothing_read},
    // Infinite as an amount; beyond 32 bits as a group.
    SharedRow{"megabyte_of_digits", std::string(1 << 20, '7') + "\n", untaxable("2147483647")},
    SharedRow{"binary_bytes", std::string("\xff\xfe\x01\x80\x00", 5) + "12\n", nothing_read},
    SharedRow{"nul_after_number", std::string("12\0\xff\n", 5), twelve},
    // The start of a hexadecimal number that ends too soon: scanf can put
    // back one character, not two, so it reads no number, as the C standard
    // says.
    SharedRow{"hex_prefix_alone", "0x\n", nothing_read},
    SharedRow{"exponent_overflow", "1e999\n", untaxable("1")},
    SharedRow{"minus_zero", "-0\n", {{"tax-sentence", ""}, {"tax-single", tax_single::equal("-0.000000")}, {"tax-lines", tax_lines::untaxed("-0.00")}, {"group-prompt", group_prompt::answer("0")}}},
    SharedRow{"hex_float", "0x1p14\n", {{"tax-sentence", tax_sentence::sentence("16384.00", "1485.00", "14899.00")}, {"tax-single", tax_single::taxed("14899.000000", "1485", "16384.000000")}, {"tax-lines", tax_lines::taxed("16384.00", "1485", "14898.05")}, {"group-prompt", group_prompt::answer("1")}}},
    SharedRow{"nan_with_payload", "nan(7)\n", untaxable("0")},
    SharedRow{"infinity", "infinity\n", untaxable("0")},
    SharedRow{"crlf", "30000\r\n", taxed_30000},
    SharedRow{"decimal_comma", "30000,50\n", taxed_30000},
};
// clang-format on

class HostileInput : public testing::TestWithParam<std::tuple<Program, SharedRow>> {};

TEST_P(HostileInput, WritesExactly)
{
    const auto& [reader, hostile] = GetParam();
    expect_row(reader, row_for(reader, hostile));
}

INSTANTIATE_TEST_SUITE_P(EveryReader,
                         HostileInput,
                         testing::Combine(testing::ValuesIn(readers()),
                                          testing::ValuesIn(hostile_rows)),
                         param_name);

} // namespace hostile_input_test

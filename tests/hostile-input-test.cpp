#include <map>
#include <string>
#include <tuple>

#include "answers.hpp"
#include "harness.hpp"

namespace hostile_input_test {

using namespace answers;

// Whatever arrives, each reader ends with status 0 and writes its prompt and
// exactly this after it, and nothing on standard error: a row gives every
// reader's answer.
struct HostileRow {
    const char* name;
    std::string input;
    std::map<std::string, std::string> answers;
    const char* file = __builtin_FILE();
    int line = __builtin_LINE();
};

void PrintTo(const HostileRow& row, std::ostream* os)
{
    print_row(row, os);
}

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
const HostileRow hostile_rows[] = {
    HostileRow{"nothing", "", nothing_read},
    HostileRow{"blanks_and_newlines", " \n\n\t \n  \n", nothing_read},
    // Infinite as an amount; beyond 32 bits as a group.
    HostileRow{"megabyte_of_digits", std::string(1 << 20, '7') + "\n", untaxable("2147483647")},
    HostileRow{"binary_bytes", std::string("\xff\xfe\x01\x80\x00", 5) + "12\n", nothing_read},
    HostileRow{"nul_after_number", std::string("12\0\xff\n", 5), twelve},
    // The start of a hexadecimal number that ends too soon: scanf can put
    // back one character, not two, so it reads no number, as the C standard
    // says.
    HostileRow{"hex_prefix_alone", "0x\n", nothing_read},
    HostileRow{"exponent_overflow", "1e999\n", untaxable("1")},
    HostileRow{"minus_zero", "-0\n", {{"tax-sentence", ""}, {"tax-single", tax_single::equal("-0.000000")}, {"tax-lines", tax_lines::untaxed("-0.00")}, {"group-prompt", group_prompt::answer("0")}}},
    HostileRow{"hex_float", "0x1p14\n", {{"tax-sentence", tax_sentence::sentence("16384.00", "1485.00", "14899.00")}, {"tax-single", tax_single::taxed("14899.000000", "1485", "16384.000000")}, {"tax-lines", tax_lines::taxed("16384.00", "1485", "14898.05")}, {"group-prompt", group_prompt::answer("1")}}},
    HostileRow{"nan_with_payload", "nan(7)\n", untaxable("0")},
    HostileRow{"infinity", "infinity\n", untaxable("0")},
    HostileRow{"crlf", "30000\r\n", taxed_30000},
    HostileRow{"decimal_comma", "30000,50\n", taxed_30000},
};
// clang-format on

class HostileInput : public testing::TestWithParam<std::tuple<Program, HostileRow>> {};

TEST_P(HostileInput, WritesExactly)
{
    const auto& [reader, hostile] = GetParam();
    const auto answer = hostile.answers.find(reader.name);
    if (answer == hostile.answers.end()) {
        ADD_FAILURE_AT(hostile.file, hostile.line)
            << "the row " << hostile.name << " gives no answer for " << reader.name;
        return;
    }
    expect_row(reader,
               Row{hostile.name, hostile.input, answer->second, {}, hostile.file, hostile.line});
}

INSTANTIATE_TEST_SUITE_P(EveryReader,
                         HostileInput,
                         testing::Combine(testing::ValuesIn(readers()),
                                          testing::ValuesIn(hostile_rows)),
                         param_name);

} // namespace hostile_input_test

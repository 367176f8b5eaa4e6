#include <map>
#include <regex>
#include <string>
#include <tuple>

#include "answers.hpp"
#include "harness.hpp"

namespace {

using answers::hole;
using answers::pattern;

struct Input {
    const char* name;
    std::string text;
};

void PrintTo(const Input& input, std::ostream* os)
{
    *os << input.name << ", typed " << typed(input.text);
}

// How the numbers of an answer are printed: with two or six decimals, or
// whole; a negative amount, and -inf, only where an amount is not taxed.
const std::string cents = "[0-9]+\\.[0-9]{2}";
const std::string micros = "[0-9]+\\.[0-9]{6}";
const std::string whole = "[0-9]+";

// Every answer each reader may give after its prompt, made from its forms,
// or nothing; a reader missing here fails its every row.
const std::map<std::string, std::string> answer_forms = [] {
    using namespace answers;
    return std::map<std::string, std::string>{
        {"tax-sentence",
         "|" + pattern(tax_sentence::invalid, {}) + "|" +
             pattern(tax_sentence::sentence(hole(0), hole(1), hole(2)), {cents, cents, cents})},
        {"tax-single",
         "|" + pattern(tax_single::equal(hole(0)), {"-?" + micros + "|-?inf"}) + "|" +
             pattern(tax_single::taxed(hole(0), hole(1), hole(2)), {micros, whole, micros})},
        {"tax-lines",
         "|" + pattern(tax_lines::untaxed(hole(0)), {"-?" + cents + "|-inf"}) + "|" +
             pattern(tax_lines::taxed(hole(0), hole(1), hole(2)), {cents, whole, cents})},
        {"group-prompt", pattern(group_prompt::answer(hole(0)), {"-?" + whole})},
    };
}();

const Input inputs[] = {
    {"nothing", ""},
    {"blanks_and_newlines", " \n\n\t \n  \n"},
    {"megabyte_of_digits", std::string(1 << 20, '7') + "\n"},
    {"binary_bytes", std::string("\xff\xfe\x01\x80\x00", 5) + "12\n"},
    {"nul_after_number", std::string("12\0\xff\n", 5)},
    {"hex_prefix_alone", "0x\n"},
    {"exponent_overflow", "1e999\n"},
    {"minus_zero", "-0\n"},
    {"hex_float", "0x1p14\n"},
    {"nan_with_payload", "nan(7)\n"},
    {"infinity", "infinity\n"},
    {"crlf", "30000\r\n"},
    {"decimal_comma", "30000,50\n"},
};

class HostileInput : public testing::TestWithParam<std::tuple<Program, Input>> {};

// Whatever arrives, the program ends with status 0, writes its prompt and one
// of its answers or nothing, and nothing on standard error.
TEST_P(HostileInput, AnswersInOneOfItsForms)
{
    const auto& [program, input] = GetParam();
    const auto forms = answer_forms.find(program.name);
    ASSERT_NE(answer_forms.end(), forms) << "no answers are given for " << program.name;
    const Outcome run = run_program(program.path, input.text);
    if (!run.started) {
        return;
    }
    const std::string which = program.name + ", typed " + typed(input.text) + ": ";

    if (run.ended != "exit status 0") {
        ADD_FAILURE() << which << "it ended with " << run.ended << ", not exit status 0";
    }
    if (!run.err.empty()) {
        ADD_FAILURE() << which << "it wrote to standard error:\n" << listing(run.err);
    }
    if (run.out.compare(0, program.prompt.size(), program.prompt) != 0) {
        ADD_FAILURE() << which << "the prompt differs\n" << difference(program.prompt, run.out);
    } else if (!std::regex_match(run.out.substr(program.prompt.size()),
                                 std::regex(forms->second))) {
        ADD_FAILURE() << which << "after the prompt came none of its answers, nor nothing:\n"
                      << listing(run.out.substr(program.prompt.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader,
                         HostileInput,
                         testing::Combine(testing::ValuesIn(readers()), testing::ValuesIn(inputs)),
                         param_name);

} // namespace

#include <map>
#include <regex>
#include <string>
#include <tuple>

#include "harness.hpp"

namespace {

struct Input {
    const char* name;
    std::string text;
};

// Every answer each reader may give after its prompt, as a regular
// expression; a reader missing here fails its every row.
const std::map<std::string, std::string> answers = {
    {"tax-sentence",
     "|Ungültiger Eintrag. \n"
     "|Bei einem Bruttoeinkommen von [0-9]+\\.[0-9]{2} € muss man [0-9]+\\.[0-9]{2} € "
     "versteuern und somit bleibt vom Gehalt [0-9]+\\.[0-9]{2} € übrig. \n"},
    {"tax-single",
     "|Ihr Bruttoeinkommen und ihr sind  Nettoeinkommen sind gleich : "
     "-?([0-9]+\\.[0-9]{6}|inf)€, Ihr Steuerbetrag ist 0€ \n"
     "|Ihr Nettoeinkommen: [0-9]+\\.[0-9]{6}€, Ihr Steuerbetrag: [0-9]+€, "
     "Ihr Bruttoeinkommen: [0-9]+\\.[0-9]{6}€\\.\n "},
    {"tax-lines",
     "|Brutto = (-?[0-9]+\\.[0-9]{2}|-inf)\nSteuerbetrag= 0\nNetto= (-?[0-9]+\\.[0-9]{2}|-inf)\n"
     "|Brutto=[0-9]+\\.[0-9]{2}\nSteuerbetrag=[0-9]+\nNetto=[0-9]+\\.[0-9]{2}\n"},
    {"group-prompt", "Sie sind im Tutorium Nr\\. -?[0-9]+\\."},
};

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
    const auto forms = answers.find(program.name);
    ASSERT_NE(answers.end(), forms) << "no answers are given for " << program.name;
    const Outcome run = run_program(program.path, input.text);

    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    ASSERT_EQ(program.prompt, run.out.substr(0, program.prompt.size()));
    const std::string answer = run.out.substr(program.prompt.size());
    EXPECT_TRUE(std::regex_match(answer, std::regex(forms->second)))
        << "unexpected answer: " << testing::PrintToString(answer);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram,
                         HostileInput,
                         testing::Combine(testing::ValuesIn(readers()), testing::ValuesIn(inputs)),
                         param_name);

} // namespace

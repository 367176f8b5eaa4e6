#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "answers.hpp"
#include "harness.hpp"

namespace calculators_test {

using answers::tax_lines::untaxed;
const std::string invalid = answers::tax_sentence::invalid;
using answers::tax_sentence::sentence;
using answers::tax_single::equal;
const auto& single = answers::tax_single::taxed;
const auto& lines = answers::tax_lines::taxed;

// What each calculator answers to 30000 €, however it is typed.
const std::map<std::string, std::string> taxed_30000 = {
    {"tax-sentence", sentence("30000.00", "5275.00", "24725.00")},
    {"tax-single", single("24725.000000", "5275", "30000.000000")},
    {"tax-lines", lines("30000.00", "5275", "24724.31")},
};

// Nothing after the prompt, but tax-sentence's invalid-entry line.
const std::map<std::string, std::string> invalid_or_nothing = {
    {"tax-sentence", invalid},
    {"tax-single", ""},
    {"tax-lines", ""},
};

const std::map<std::string, std::string> nothing = {
    {"tax-sentence", ""},
    {"tax-single", ""},
    {"tax-lines", ""},
};

// The rows where a decimal comma would show, one read and one written: a
// German locale must change neither.
// clang-format off
const SharedRow decimal_comma = SharedRow{"decimal_comma_ends_number", "30000,50\n", taxed_30000, ",50\n"};
const SharedRow cents = SharedRow{"cents", "30000.5\n", {{"tax-sentence", sentence("30000.50", "5275.00", "24725.50")}, {"tax-single", single("24725.500000", "5275", "30000.500000")}, {"tax-lines", lines("30000.50", "5275", "24724.66")}}, "\n"};

const std::vector<SharedRow> shared_rows = {
    // How an amount may be typed. Reading stops at the first character that
    // cannot continue the number, and leaves it unread.
    SharedRow{"exponent", "3e4\n", taxed_30000, "\n"},
    SharedRow{"plus_sign", "+30000\n", taxed_30000, "\n"},
    SharedRow{"blank_lines_first", "\n \n\t 30000\n", taxed_30000, "\n"},
    SharedRow{"no_final_newline", "30000", taxed_30000, ""},
    SharedRow{"trailing_text", "30000 Euro\n", taxed_30000, " Euro\n"},
    decimal_comma,
    SharedRow{"crlf", "30000\r\n", taxed_30000, "\r\n"},
    SharedRow{"hexadecimal_float", "0x1p14\n", {{"tax-sentence", sentence("16384.00", "1485.00", "14899.00")}, {"tax-single", single("14899.000000", "1485", "16384.000000")}, {"tax-lines", lines("16384.00", "1485", "14898.05")}}, "\n"},
    cents,
    // No readable number: nothing after the prompt, and the input is left
    // as it was.
    SharedRow{"end_of_input", "", nothing, ""},
    SharedRow{"word", "viel\n", nothing, "viel\n"},
    // Negative amounts: invalid, equal gross and net, or zone 1's lines.
    SharedRow{"minus_one", "-1\n", {{"tax-sentence", invalid}, {"tax-single", equal("-1.000000")}, {"tax-lines", untaxed("-1.00")}}, "\n"},
    SharedRow{"minus_inf", "-inf\n", {{"tax-sentence", invalid}, {"tax-single", equal("-inf")}, {"tax-lines", untaxed("-inf")}}, "\n"},
    // Amounts that cannot be taxed.
    SharedRow{"nan", "nan\n", invalid_or_nothing, "\n"},
    SharedRow{"inf", "inf\n", invalid_or_nothing, "\n"},
    SharedRow{"tax_beyond_32_bits", "4772223086\n", invalid_or_nothing, "\n"},
    SharedRow{"huge", "1e30\n", invalid_or_nothing, "\n"},
    // Infinite in single precision, finite in double.
    SharedRow{"overflow", "1e300\n", invalid_or_nothing, "\n"},
};
// clang-format on

class EveryCalculator : public testing::TestWithParam<std::tuple<Program, SharedRow>> {};

TEST_P(EveryCalculator, WritesExactly)
{
    const auto& [calculator, shared] = GetParam();
    expect_row(calculator, row_for(calculator, shared));
}

INSTANTIATE_TEST_SUITE_P(Shared,
                         EveryCalculator,
                         testing::Combine(testing::ValuesIn(calculators()),
                                          testing::ValuesIn(shared_rows)),
                         param_name);

// A German locale writes a decimal comma; the calculators never adopt the
// environment's locale, so they read and write the decimal point all the
// same.
const char* const german = "de_DE.UTF-8";

class GermanLocale : public testing::TestWithParam<std::tuple<Program, SharedRow>> {};

TEST_P(GermanLocale, KeepsTheDecimalPoint)
{
    const locale_t installed = newlocale(LC_ALL_MASK, german, nullptr);
    // CI makes the locale (ALL_CHECKS): there its lack is a failure.
    if (installed == nullptr) {
#ifdef ALL_CHECKS
        FAIL() << german << " is not installed";
#else
        GTEST_SKIP() << german << " is not installed";
#endif
    }
    freelocale(installed);

    const auto& [calculator, shared] = GetParam();
    expect_row(calculator,
               row_for(calculator, shared),
               {std::string("LC_ALL=") + german, std::string("LANG=") + german});
}

INSTANTIATE_TEST_SUITE_P(Calculators,
                         GermanLocale,
                         testing::Combine(testing::ValuesIn(calculators()),
                                          testing::Values(cents, decimal_comma)),
                         param_name);

} // namespace calculators_test

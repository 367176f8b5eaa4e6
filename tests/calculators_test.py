"""The rows every calculator answers, each with every calculator's answer
and the input it leaves unread, also under a German locale."""
import locale
import unittest

import answers
import harness
from harness import ProgramTest, row

sentence, invalid = answers.tax_sentence.sentence, answers.tax_sentence.invalid
single, equal = answers.tax_single.taxed, answers.tax_single.equal
lines, untaxed = answers.tax_lines.taxed, answers.tax_lines.untaxed

# What each calculator answers to 30000 €, however it is typed.
TAXED_30000 = {
    "tax-sentence": sentence("30000.00", "5275.00", "24725.00"),
    "tax-single": single("24725.000000", "5275", "30000.000000"),
    "tax-lines": lines("30000.00", "5275", "24724.31"),
}
# Nothing after the prompt, but tax-sentence's invalid-entry line.
INVALID_OR_NOTHING = {"tax-sentence": invalid, "tax-single": "", "tax-lines": ""}
NOTHING = {"tax-sentence": "", "tax-single": "", "tax-lines": ""}

# The rows where a decimal comma would show, one read and one written: a
# German locale must change neither.
DECIMAL_COMMA = row("decimal_comma_ends_number", "30000,50\n", TAXED_30000, ",50\n")
CENTS = row("cents", "30000.5\n", {"tax-sentence": sentence("30000.50", "5275.00", "24725.50"), "tax-single": single("24725.500000", "5275", "30000.500000"), "tax-lines": lines("30000.50", "5275", "24724.66")}, "\n")

SHARED = [
    # How an amount may be typed. Reading stops at the first character that
    # cannot continue the number, and leaves it unread.
    row("exponent", "3e4\n", TAXED_30000, "\n"),
    row("plus_sign", "+30000\n", TAXED_30000, "\n"),
    row("blank_lines_first", "\n \n\t 30000\n", TAXED_30000, "\n"),
    row("no_final_newline", "30000", TAXED_30000, ""),
    row("trailing_text", "30000 Euro\n", TAXED_30000, " Euro\n"),
    DECIMAL_COMMA,
    row("crlf", "30000\r\n", TAXED_30000, "\r\n"),
    row("hexadecimal_float", "0x1p14\n", {"tax-sentence": sentence("16384.00", "1485.00", "14899.00"), "tax-single": single("14899.000000", "1485", "16384.000000"), "tax-lines": lines("16384.00", "1485", "14898.05")}, "\n"),
    CENTS,
    # No readable number: nothing after the prompt, and the input is left
    # as it was.
    row("end_of_input", "", NOTHING, ""),
    row("word", "viel\n", NOTHING, "viel\n"),
    # Negative amounts: invalid, equal gross and net, or zone 1's lines.
    row("minus_one", "-1\n", {"tax-sentence": invalid, "tax-single": equal("-1.000000"), "tax-lines": untaxed("-1.00")}, "\n"),
    row("minus_inf", "-inf\n", {"tax-sentence": invalid, "tax-single": equal("-inf"), "tax-lines": untaxed("-inf")}, "\n"),
    # Amounts that cannot be taxed.
    row("nan", "nan\n", INVALID_OR_NOTHING, "\n"),
    row("inf", "inf\n", INVALID_OR_NOTHING, "\n"),
    row("tax_beyond_32_bits", "4772223086\n", INVALID_OR_NOTHING, "\n"),
    row("huge", "1e30\n", INVALID_OR_NOTHING, "\n"),
    # Infinite in single precision, finite in double.
    row("overflow", "1e300\n", INVALID_OR_NOTHING, "\n"),
]

# A German locale writes a decimal comma; the calculators never adopt the
# environment's locale, so they read and write the decimal point all the
# same.
GERMAN = "de_DE.UTF-8"


def german_installed():
    before = locale.setlocale(locale.LC_ALL)
    try:
        locale.setlocale(locale.LC_ALL, GERMAN)
    except locale.Error:
        return False
    locale.setlocale(locale.LC_ALL, before)
    return True


class EveryCalculator:
    def test_shared_rows(self):
        self.check_rows(SHARED)

    def test_german_locale_keeps_the_decimal_point(self):
        if not german_installed():
            if harness.ALL_CHECKS:
                self.fail(f"{GERMAN} is not installed")
            self.skipTest(f"{GERMAN} is not installed")
        self.check_rows([CENTS, DECIMAL_COMMA], env={"LC_ALL": GERMAN, "LANG": GERMAN})


class tax_sentence(EveryCalculator, ProgramTest):
    program = "tax-sentence"


class tax_single(EveryCalculator, ProgramTest):
    program = "tax-single"


class tax_lines(EveryCalculator, ProgramTest):
    program = "tax-lines"


if __name__ == "__main__":
    unittest.main()

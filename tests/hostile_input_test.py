"""Whatever arrives, each reader ends with status 0 and writes its prompt
and exactly its answer after it, and nothing on standard error."""
import unittest

import answers
import calculators_test
from harness import ProgramTest, row

# Nothing after the calculators' prompts, and group 0.
NOTHING_READ = {"tax-sentence": "", "tax-single": "", "tax-lines": "",
                "group-prompt": answers.group_prompt.answer("0")}


def untaxable(group):
    """An amount that cannot be taxed: only tax-sentence says so."""
    return {"tax-sentence": answers.tax_sentence.invalid, "tax-single": "", "tax-lines": "",
            "group-prompt": answers.group_prompt.answer(group)}


TWELVE = {
    "tax-sentence": answers.tax_sentence.sentence("12.00", "0.00", "12.00"),
    "tax-single": answers.tax_single.equal("12.000000"),
    "tax-lines": answers.tax_lines.untaxed("12.00"),
    "group-prompt": answers.group_prompt.answer("12"),
}

TAXED_30000 = dict(calculators_test.TAXED_30000,
                   **{"group-prompt": answers.group_prompt.answer("30000")})

HOSTILE = [
    row("nothing", "", NOTHING_READ),
    row("blanks_and_newlines", " \n\n\t \n  \n", NOTHING_READ),
    # Infinite as an amount; beyond 32 bits as a group.
    row("megabyte_of_digits", (1 << 20) * "7" + "\n", untaxable("2147483647")),
    row("binary_bytes", b"\xff\xfe\x01\x80\x00" + b"12\n", NOTHING_READ),
    row("nul_after_number", b"12\0\xff\n", TWELVE),
    # The start of a hexadecimal number that ends too soon: scanf can put
    # back one character, not two, so it reads no number, as the C standard
    # says.
    row("hex_prefix_alone", "0x\n", NOTHING_READ),
    row("exponent_overflow", "1e999\n", untaxable("1")),
    row("minus_zero", "-0\n", {"tax-sentence": "", "tax-single": answers.tax_single.equal("-0.000000"), "tax-lines": answers.tax_lines.untaxed("-0.00"), "group-prompt": answers.group_prompt.answer("0")}),
    row("hex_float", "0x1p14\n", {"tax-sentence": answers.tax_sentence.sentence("16384.00", "1485.00", "14899.00"), "tax-single": answers.tax_single.taxed("14899.000000", "1485", "16384.000000"), "tax-lines": answers.tax_lines.taxed("16384.00", "1485", "14898.05"), "group-prompt": answers.group_prompt.answer("1")}),
    row("nan_with_payload", "nan(7)\n", untaxable("0")),
    row("infinity", "infinity\n", untaxable("0")),
    row("crlf", "30000\r\n", TAXED_30000),
    row("decimal_comma", "30000,50\n", TAXED_30000),
]


class EveryReader:
    def test_hostile_input(self):
        self.check_rows(HOSTILE)


class tax_sentence(EveryReader, ProgramTest):
    program = "tax-sentence"


class tax_single(EveryReader, ProgramTest):
    program = "tax-single"


class tax_lines(EveryReader, ProgramTest):
    program = "tax-lines"


class group_prompt(EveryReader, ProgramTest):
    program = "group-prompt"


if __name__ == "__main__":
    unittest.main()

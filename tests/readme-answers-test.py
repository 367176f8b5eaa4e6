#!/usr/bin/env python3
"""Each answer the README quotes is what the program answers, on the
machine that runs the test. A row: what is typed, a number of the answer,
and the README's words for it. One CTest test a program, named for it
(readme-answers.tax_single); CTest gives PROGRAMS_DIR."""
import os
import pathlib
import re
import subprocess
import unittest
from decimal import Decimal

ROOT = pathlib.Path(__file__).resolve().parent.parent
BIN = pathlib.Path(os.environ.get("PROGRAMS_DIR", ROOT / "build/default/bin"))

README = " ".join((ROOT / "README.md").read_text().split())
# A row whose number is NOTHING expects the program to write after its
# prompt what it writes where nothing is typed: nothing at all.
NOTHING = None

# Each row: what is typed, a number the answer must hold, and the README's
# words for it. The number is read from the answer whatever its wording:
# how each program words its answer is written in tests/answers.cpp alone.
ROWS = {
    "tax-single": [
        ("52000\n", "13093", "`tax-single` answers 13093 €"),
        ("42000\n", "9280", "where the law's tax is 9280 €"),
        ("52000\n", "38907", "its net, 38907 €"),
        ("30.000\n", "30", "`30.000` is read as 30 €"),
        ("1.000,50\n", "1", "`1.000,50` is read as 1 €"),
        ("30000 Euro\n", "30000", "`30000 Euro` as 30000 €"),
        ("1e5\n", "100000", "`1e5` is read as 100000 €"),
        ("0x1A\n", "26", "`0x1A` as 26 €"),
        ("56002.99\n", "56002.988281", "`56002.99` as 56002.988281"),
        ("16777217\n", "16777216", "`16777217` as 16777216"),
        ("56002.99\n", "14740", "14740 € for `56002.99`"),
        ("56002\n", "14739", "where the law's tax is 14739 €"),
    ],
    "tax-sentence": [
        ("56002.99\n", "14740", "14740 € for `56002.99`"),
        ("0\n", NOTHING, "after `0`, `-0` or `0.0` it writes nothing after its prompt"),
        ("-0\n", NOTHING, "after `0`, `-0` or `0.0` it writes nothing after its prompt"),
        ("0.0\n", NOTHING, "after `0`, `-0` or `0.0` it writes nothing after its prompt"),
    ],
    "tax-lines": [
        ("56002.99\n", "14740", "14740 € for `56002.99`"),
        ("30000\n", "5275", "for 30000 €, a tax of 5275 €"),
        ("30000\n", "24724.31", "a net of 24724.31 € do not add up"),
    ],
    "group-prompt": [
        ("08\n", "0", "`08` is read as 0"),
        ("", "0", "answers that it is group 0"),
    ],
}


def numbers(text):
    """The numbers in an answer, as exact decimals."""
    return {Decimal(number) for number in re.findall(r"-?\d+(?:\.\d+)?", text)}


def answer(program, typed):
    done = subprocess.run([BIN / program], input=typed.encode(), capture_output=True, timeout=10)
    return done.stdout.decode(errors="replace"), done.returncode


def answers_of(program):
    class Answers(unittest.TestCase):
        def test_each_answer_the_readme_quotes(self):
            for typed, number, words in ROWS[program]:
                with self.subTest(typed=typed, readme=words):
                    if words not in README:
                        self.fail(f"the README no longer says: {words}")
                    said, status = answer(program, typed)
                    self.assertEqual(0, status, f"{program}, typed {typed!r}, answered:\n{said}")
                    if number is NOTHING:
                        self.assertEqual(answer(program, "")[0], said,
                                         f"{program}, typed {typed!r}, answered after its prompt")
                    else:
                        self.assertIn(Decimal(number), numbers(said),
                                      f"{program}, typed {typed!r}, answered {said!r}, where "
                                      f"the README says: {words}")

    Answers.__qualname__ = Answers.__name__ = program.replace("-", "_")
    return Answers


tax_single = answers_of("tax-single")
tax_sentence = answers_of("tax-sentence")
tax_lines = answers_of("tax-lines")
group_prompt = answers_of("group-prompt")

if __name__ == "__main__":
    unittest.main()

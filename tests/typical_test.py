"""Each of the seven answers its typical input in full, every byte from the
prompt on: count-by-ten's five lines that never reach 50, hello-loops' ten
greetings, nested-break's nothing."""
import unittest

from harness import ProgramTest, row


class TypicalInput:
    def test_typical_input(self):
        self.check_row(row(self.program, self.me.typed, self.me.reply))


class tax_sentence(TypicalInput, ProgramTest):
    program = "tax-sentence"


class tax_single(TypicalInput, ProgramTest):
    program = "tax-single"


class tax_lines(TypicalInput, ProgramTest):
    program = "tax-lines"


class group_prompt(TypicalInput, ProgramTest):
    program = "group-prompt"


class count_by_ten(TypicalInput, ProgramTest):
    program = "count-by-ten"


class hello_loops(TypicalInput, ProgramTest):
    program = "hello-loops"


class nested_break(TypicalInput, ProgramTest):
    program = "nested-break"


if __name__ == "__main__":
    unittest.main()

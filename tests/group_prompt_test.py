"""group-prompt's own rows: how "%i" reads a number, and what it answers."""
import fcntl
import pathlib
import subprocess
import tempfile
import termios
import time
import unittest

import answers
import harness
from harness import ProgramTest, row

answer = answers.group_prompt.answer

# "%i" takes the base from the prefix and stops at the first character that
# does not belong to the number, which it leaves unread.
BASES = [
    row("octal", "010\n", answer("8")),
    row("octal_stops_at_8", "08\n", answer("0"), "8\n"),
    row("hexadecimal", "0x1A\n", answer("26")),
    row("hexadecimal_capital_x", "0X1a\n", answer("26")),
    row("negative", "-3\n", answer("-3")),
    row("negative_hexadecimal", "-0x10\n", answer("-16")),
    row("plus_sign", "+5\n", answer("5")),
    row("letters_after", "12abc\n", answer("12"), "abc\n"),
    row("newline_after", "7\nfoo", answer("7"), "\nfoo"),
    row("blank_after", "  42 x", answer("42"), " x"),
    row("hexadecimal_stops_at_g", "0x1g", answer("1"), "g"),
    row("exponent_not_read", "1e3\n", answer("1")),
    row("octal_stops_at_b", "0b1\n", answer("0"), "b1\n"),
    row("zero_then_y_no_prefix", "0y5\n", answer("0"), "y5\n"),
    row("blank_lines_first", "\n \n\t 42\n", answer("42")),
    # Every character isspace skips.
    row("carriage_return_first", "\r\n42\n", answer("42")),
    row("form_feed_first", "\f42\n", answer("42")),
    row("vertical_tab_first", "\v42\n", answer("42")),
    row("no_final_newline", "42", answer("42")),
]

# Nothing readable leaves the number at 0.
NOTHING_READ = [
    row("end_of_input", "", answer("0")),
    row("word", "sieben\n", answer("0")),
    row("sign_alone", "- 5\n", answer("0"), " 5\n"),
    row("sorts_below_the_signs", "!5\n", answer("0"), "!5\n"),
    row("two_signs", "+-1", answer("0"), "-1"),
    row("prefix_alone", "0x\n", answer("0"), "\n"),
    row("prefix_then_g", "0xg", answer("0"), "g"),
]

# A number beyond the 32-bit range is answered with the nearest 32-bit value.
RANGE = [
    row("largest", "2147483647\n", answer("2147483647")),
    row("above_largest", "2147483648\n", answer("2147483647")),
    row("far_above", "99999999999999999999\n", answer("2147483647")),
    row("hexadecimal_above", "0x80000000\n", answer("2147483647")),
    row("smallest", "-2147483648\n", answer("-2147483648")),
    row("below_smallest", "-2147483649\n", answer("-2147483648")),
    row("far_below", "-99999999999999999999\n", answer("-2147483648")),
    row("leading_zeros", "000000000000000000000000000042\n", answer("34")),
]

# A numeral of any length is read to its end, as "%i" reads it.
LONG_NUMERALS = [
    row("octal_after_5000_zeros", 5000 * "0" + "42\n", answer("34")),
    row("negative_after_5000_zeros", "-" + 5000 * "0" + "1\n", answer("-1")),
    row("hexadecimal_after_5000_zeros", "0x" + 5000 * "0" + "1A\n", answer("26")),
    row("decimal_5000_digits", 5000 * "9" + "\n", answer("2147483647")),
    row("negative_5000_digits", "-" + 5000 * "9" + "\n", answer("-2147483648")),
    row("octal_stops_at_9", 5000 * "0" + "19\n", answer("1")),
]

class group_prompt(ProgramTest):
    program = "group-prompt"

    def test_bases(self):
        self.check_rows(BASES)

    def test_nothing_read(self):
        self.check_rows(NOTHING_READ)

    def test_range(self):
        self.check_rows(RANGE)

    def test_long_numerals(self):
        self.check_rows(LONG_NUMERALS)

    # Every digit passes through the program and none is kept: after 16 MiB
    # of zeros, piped in while the program reads, it holds under 12 MiB, and
    # the 7 that ends the numeral is still read. The peak is the program's
    # own since it started, which the kernel keeps while the program waits
    # for more input.
    @unittest.skipUnless(harness.LINUX, "a running program's peak memory is read from /proc, "
                         "which is Linux's")
    @unittest.skipIf(harness.EMULATOR, "the program runs under an emulator, whose own memory "
                     "counts in the peak")
    def test_long_numeral_in_bounded_memory(self):
        with tempfile.TemporaryFile() as out, subprocess.Popen(
                [self.me.path], stdin=subprocess.PIPE, stdout=out) as child:
            # However the case ends, the program ends with it; Popen closes
            # the pipe.
            try:
                typing = child.stdin.fileno()
                harness.feed(typing, (16 << 20) * b"0", self.program)
                # Waits until the program has taken every zero out of the pipe.
                deadline = time.monotonic() + harness.PATIENCE
                while int.from_bytes(fcntl.ioctl(typing, termios.FIONREAD, b"\0\0\0\0"), "little"):
                    self.assertIsNone(child.poll(), "group-prompt ended before it read all its input")
                    self.assertLess(time.monotonic(), deadline, "group-prompt stopped reading")
                    time.sleep(0.001)
                status = pathlib.Path(f"/proc/{child.pid}/status").read_text()
                peak_kib = int(status.split("VmHWM:")[1].split()[0])
                harness.feed(typing, b"7\n", self.program)
                child.stdin.close()
                self.assertEqual(0, child.wait(harness.PATIENCE))
            finally:
                child.kill()
            out.seek(0)
            self.assertLess(peak_kib, 12 * 1024, "KiB at its peak after 16 MiB of zeros: it keeps what it reads")
            self.assertSameText(self.me.prompt + answer("7"), out.read(), "the answer")

if __name__ == "__main__":
    unittest.main()

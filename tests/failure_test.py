"""An answer that cannot be written, or input that cannot be read, ends with
exit status 1 and one line on standard error that names the cause, in the
programs' own C library's words; never with a silent 0."""
import contextlib
import fcntl
import os
import socket
import unittest

import harness
from harness import ProgramTest, fact, gnu_libc, run

LINUX_ONLY = "/dev/full, a device that is always full, is Linux's alone"


@contextlib.contextmanager
def output_that_fails(kind):
    """run()'s arguments for an output that takes nothing. A broken pipe's
    write must fail rather than end the program, so SIGPIPE stays ignored."""
    if kind == "full_device":
        with open("/dev/full", "wb") as full:
            yield {"stdout": full}
    elif kind == "closed":
        yield {"stdout": None, "close": (1,)}
    else:
        reader, writer = os.pipe()
        os.close(reader)
        try:
            yield {"stdout": writer, "sigpipe_ignored": True}
        finally:
            os.close(writer)


@contextlib.contextmanager
def input_that_fails(kind, typed=""):
    """run()'s arguments for an input that cannot be read. A drained pipe
    holds `typed` and stays open without more, so that the read after it
    fails (EAGAIN): it is grown where it would not hold `typed`."""
    if kind == "directory":
        directory = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
        try:
            yield {"stdin": directory}
        finally:
            os.close(directory)
    elif kind == "closed":
        yield {"close": (0,)}
    elif kind == "unconnected_socket":
        with socket.socket() as unconnected:
            yield {"stdin": unconnected.fileno()}
    else:
        reader, writer = os.pipe()
        try:
            if len(typed) > 4096 and hasattr(fcntl, "F_SETPIPE_SZ"):
                fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, len(typed))
            os.set_blocking(writer, False)
            os.write(writer, typed.encode())
            os.set_blocking(reader, False)
            yield {"stdin": reader}
        finally:
            os.close(reader)
            os.close(writer)


class LostOutput:
    """An answer that does not arrive is an error, with the cause on one line."""

    def test_lost_output(self):
        for kind, cause in [("full_device", "ENOSPC"), ("closed", "EBADF"),
                            ("broken_pipe", "EPIPE")]:
            with self.subTest(output=kind):
                if kind == "full_device" and not harness.LINUX:
                    self.skipTest(LINUX_ONLY)
                with output_that_fails(kind) as streams:
                    done = run(self.me, self.me.typed, **streams)
                self.assertEqual(harness.ending(1), harness.ending(done.status))
                self.assertSameText(f"{self.program}: write error: {fact(cause)}\n", done.err,
                                    f"standard error, its output {kind}")


class FailedRead:
    """Input that cannot be read gets no answer: the prompt stays, and the
    error says why. A read that fails after part of a number names the
    read's own cause; where converting the part already read has
    overwritten it (an amount out of range sets ERANGE), it names none."""

    def _expect_read_error(self, done, cause, what):
        self.assertEqual(harness.ending(1), harness.ending(done.status), what)
        self.assertSameText(self.me.prompt, done.out, f"the output, {what}")
        said = f": {fact(cause)}" if cause else ""
        self.assertSameText(f"{self.program}: read error{said}\n", done.err,
                            f"standard error, {what}")

    def test_failed_read(self):
        # A cause numbered above ERANGE (ENOTCONN), which alone is not named.
        for kind, cause in [("directory", "EISDIR"), ("closed", "EBADF"),
                            ("unconnected_socket", "ENOTCONN")]:
            with self.subTest(input=kind):
                if kind == "closed" and harness.EMULATOR:
                    self.skipTest("the kernel hands the emulator the program's file on the "
                                  "lowest free descriptor, the closed standard input, which the "
                                  "program then reads")
                with input_that_fails(kind) as streams:
                    done = run(self.me, **streams)
                self._expect_read_error(done, cause, f"its input {kind}")

    def test_read_fails_mid_number(self):
        # A number that fits whatever the program reads into, also one longer
        # than a pipe holds by default (64 KiB); and, for a calculator, one
        # beyond what it reads into.
        for name, typed, cause in [("number", "30000", "EAGAIN"),
                                   ("longer_than_a_pipe", 100000 * "0" + "30000", "EAGAIN"),
                                   *self.out_of_range]:
            with self.subTest(typed=name):
                if len(typed) > 4096 and not harness.LINUX:
                    self.skipTest("only Linux lets a pipe grow to hold an input this long")
                with input_that_fails("drained_pipe", typed) as streams:
                    done = run(self.me, **streams)
                self._expect_read_error(done, cause, f"typed {harness.typed_shown(typed)}")


class OutOfMemory:
    """scanf may keep every character of a numeral. When memory for it runs
    out, scanf returns EOF: a failed read, not an input with nothing to
    answer. A C library that reads a numeral in bounded memory (musl)
    answers instead."""

    def _skip_where_no_limit_holds(self):
        if not harness.LINUX:
            self.skipTest("only Linux is known to enforce a limit on a process's address space")
        if fact("address_sanitizer") == "yes":
            self.skipTest("AddressSanitizer reserves more address space than the limit allows")
        if harness.EMULATOR:
            self.skipTest("the programs run under an emulator, which does not hold them to an "
                          "address-space limit")

    def _expect_answer_or_read_error(self, typed, done):
        """Under a memory limit the program answers as it does without one,
        or exits 1 after its prompt with the read-error line; never 0
        without its answer."""
        if done.status == 0:
            self.assertSameText(run(self.me, typed).out, done.out, "the answer")
            self.assertSameText("", done.err, "standard error")
            return
        self.assertEqual(harness.ending(1), harness.ending(done.status))
        self.assertSameText(self.me.prompt, done.out, "the output")
        self.assertSameText(f"{self.program}: read error: {fact('ENOMEM')}\n", done.err,
                            "standard error")

    unlimited = {}  # each program's answer to an input without a limit

    def _answers_in(self, typed, memory):
        """Whether the program answers `typed` in `memory` bytes of address
        space as it does without a limit."""
        try:
            tried = run(self.me, typed, memory=memory)
        except AssertionError:  # too little even to start
            return False
        key = (self.program, typed)
        if key not in self.unlimited:
            self.unlimited[key] = run(self.me, typed).out
        return tried.status == 0 and tried.out == self.unlimited[key]

    def _least_memory_to_answer(self, typed):
        """The least address space, to a granule, in which the program
        answers `typed` as it does without a limit. The granule is well
        under the half of a numeral's length that the case below goes
        under it."""
        granule = 128 << 10
        # What a program needs to start differs from build to build: a
        # Debug build needs more than an optimised one.
        enough, too_little = 8 << 20, 0
        while not self._answers_in(typed, enough) and enough < 1 << 30:
            too_little, enough = enough, 2 * enough
        self.assertTrue(self._answers_in(typed, enough), f"no answer in {enough} bytes")
        while enough - too_little > granule:
            middle = too_little + (enough - too_little) // 2
            if self._answers_in(typed, middle):
                enough = middle
            else:
                too_little = middle
        return enough

    # Memory runs out in the middle of a numeral longer than the memory the
    # program is given beyond what it takes to start.
    def test_out_of_memory_in_the_middle_of_a_numeral(self):
        self._skip_where_no_limit_holds()
        spare = 4 << 20
        numeral = spare * b"0" + b"30000"
        # An optimised build starts in so little; another is given what it
        # takes to start, and as much again.
        memory = spare if self._answers_in("30000", spare) else \
            self._least_memory_to_answer("30000") + spare
        done = run(self.me, numeral, memory=memory)
        self._expect_answer_or_read_error(numeral, done)
        if gnu_libc():
            self.assertEqual(1, done.status,
                             "the GNU library keeps the numeral, and had too little memory")

    # A numeral that ends the input, of a power of two of characters, fills
    # the GNU library's buffer, which doubles as it fills, to the last byte:
    # only the NUL that ends it, added after the end of input has been seen,
    # needs the buffer doubled once more. Just below what that takes, memory
    # runs out with the end-of-file indicator set.
    def test_out_of_memory_after_the_last_digit(self):
        self._skip_where_no_limit_holds()
        length = 1 << 19
        numeral = (length - 5) * b"0" + b"30000"
        memory = self._least_memory_to_answer(numeral) - length // 2
        # A library that needs no memory for the numeral has no such limit:
        # there the program is given what it takes to start.
        try:
            starts = run(self.me, "30000", memory=memory).out == run(self.me, "30000").out
        except AssertionError:  # too little even to start
            starts = False
        if not starts:
            memory = self._least_memory_to_answer("30000")
        done = run(self.me, numeral, memory=memory)
        self._expect_answer_or_read_error(numeral, done)
        if gnu_libc():
            self.assertEqual(1, done.status,
                             "the GNU library keeps the numeral, and had too little memory")
            self.assertEqual(b"", done.unread, "memory did not run out after the last digit")


class tax_sentence(LostOutput, FailedRead, OutOfMemory, ProgramTest):
    program = "tax-sentence"
    # A double overflows at 1e999.
    out_of_range = [("overflow", "1e999", None)]


class tax_single(LostOutput, FailedRead, OutOfMemory, ProgramTest):
    program = "tax-single"
    # Its float underflows at 1e-40.
    out_of_range = [("underflow", "1e-40", None)]


class tax_lines(LostOutput, FailedRead, OutOfMemory, ProgramTest):
    program = "tax-lines"
    out_of_range = [("overflow", "1e999", None)]


class group_prompt(LostOutput, FailedRead, ProgramTest):
    program = "group-prompt"
    out_of_range = []


class count_by_ten(LostOutput, ProgramTest):
    program = "count-by-ten"


class hello_loops(LostOutput, ProgramTest):
    program = "hello-loops"


if __name__ == "__main__":
    unittest.main()

"""The prompt appears before anything is typed, on a person's terminal and
through a pipe to another program (`tax-sentence | tee log`); and where the
screen goes away after the prompt, the lost answer is an error. Every kind
of answer each reader writes is a session."""
import os
import pty
import select
import subprocess
import tempfile
import time
import tty
import unittest

import answers
import harness
from harness import ProgramTest, fact, row

SCREENS = {"terminal": "on a terminal", "pipe": "into a pipe"}

# How long a prompt may take to appear before it counts as held back.
PROMPT_PATIENCE = 5


def read_screen(screen, shown, until=lambda shown: False):
    """Adds what the program writes to `shown` until `until(shown)` holds,
    the program has closed its side, or PROMPT_PATIENCE has passed."""
    deadline = time.monotonic() + PROMPT_PATIENCE
    while not until(shown):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([screen], [], [], left)[0]:
            return
        try:
            data = os.read(screen, 256)
        except OSError:  # EIO: a terminal whose program side is closed
            return
        if not data:
            return
        shown += data


class Session:
    """Starts the program with its standard output
    on a raw terminal (no newline becomes "\\r\\n") or a pipe that the test
    reads, its standard input a pipe the test writes, and its standard
    error on the screen or in `errors`. Reading from the terminal itself
    would not show a missing flush: the C library flushes a terminal's
    output whenever it reads from a terminal."""

    def __init__(self, program, kind, errors=None):
        harness.not_hung(program)
        if kind == "terminal":
            self.screen, theirs = pty.openpty()
            tty.setraw(theirs)
        else:
            self.screen, theirs = os.pipe()
        keyboard, self.keyboard = os.pipe()
        self.program = program
        # Where the screen is a pipe whose reader leaves, the program's write
        # must fail rather than end it.
        self.child = subprocess.Popen(
            [program.path], stdin=keyboard, stdout=theirs,
            stderr=theirs if errors is None else errors,
            restore_signals=not (kind == "pipe" and errors is not None))
        os.close(theirs)
        os.close(keyboard)

    def type(self, text):
        harness.feed(self.keyboard, text, self.child.args[0].name)
        os.close(self.keyboard)
        self.keyboard = None

    def close_screen(self):
        os.close(self.screen)
        self.screen = None

    def wait(self):
        try:
            return self.child.wait(harness.PATIENCE)
        except subprocess.TimeoutExpired:
            raise harness.hung(self.program, "a session") from None

    def __enter__(self):
        return self

    # However the case ends, its program ends with it, and its pipes close.
    def __exit__(self, *exception):
        self.child.kill()
        self.child.wait()
        for descriptor in (self.screen, self.keyboard):
            if descriptor is not None:
                os.close(descriptor)


class Prompt:
    """Each case runs every session on every screen, and fails once, with
    each session that went wrong."""

    def _report(self, session, kind, problems):
        problems = [p for p in problems if p]
        if problems:
            self.wrong.append(self._named(session, f" {SCREENS[kind]}") + "\n".join(problems))

    def setUp(self):
        self.wrong = []

    def _fail_if_wrong(self):
        if self.wrong:
            self.fail("\n".join(self.wrong))

    def test_prompt_appears_before_anything_is_typed(self):
        prompt = self.me.prompt.encode()
        for kind in ("terminal", "pipe"):
            for session in self.sessions:
                with Session(self.me, kind) as running:
                    shown = bytearray()
                    # A prompt that goes otherwise is a difference as soon as
                    # it shows; only one that stops short is waited for.
                    read_screen(running.screen, shown, lambda shown: len(shown) >= len(prompt)
                                or not prompt.startswith(shown))
                    problems = []
                    if not shown:
                        problems.append(f"nothing appeared within {PROMPT_PATIENCE} s before "
                                        "anything was typed: the prompt is held back")
                    elif prompt.startswith(shown) and shown != prompt:
                        problems.append(f"only part of the prompt appeared within "
                                        f"{PROMPT_PATIENCE} s before anything was typed")
                    elif not shown.startswith(prompt):
                        problems.append("a prompt appeared before anything was typed, worded "
                                        "otherwise")
                    if problems:
                        problems[-1] = harness.differs(problems[-1] + ": the prompt",
                                                       self.me.prompt, shown)
                        # What follows would only show the same difference.
                        self._report(session, kind, problems)
                        continue
                    running.type(session.typed)
                    read_screen(running.screen, shown)
                    status = running.wait()
                    if status != 0:
                        problems.append(f"it ended with {harness.ending(status)}, not exit "
                                        "status 0")
                    problems.append(harness.differs("the answer after the prompt",
                                                    session.reply, shown[len(prompt):]))
                    self._report(session, kind, problems)
        self._fail_if_wrong()

    # The screen goes away after the prompt has arrived: the terminal is
    # closed or the pipe's reader leaves. The answer is then lost, and that
    # is an error. A terminal takes line output at each newline, so for an
    # answer that ends in one only the stream's error indicator remembers
    # the failure.
    def test_lost_answer(self):
        prompt = self.me.prompt.encode()
        for kind, cause in [("terminal", "EIO"), ("pipe", "EPIPE")]:
            for session in self.sessions:
                with tempfile.TemporaryFile() as errors, Session(self.me, kind, errors) as running:
                    shown = bytearray()
                    read_screen(running.screen, shown, lambda shown: len(shown) >= len(prompt)
                                or not prompt.startswith(shown))
                    problems = [harness.differs("the prompt", self.me.prompt, shown)]
                    running.close_screen()
                    running.type(session.typed)
                    status = running.wait()
                    if status != 1:
                        problems.append(f"with its screen gone it ended with "
                                        f"{harness.ending(status)}, not exit status 1")
                    errors.seek(0)
                    said = errors.read()
                    expected = f"{self.program}: write error: {fact(cause)}\n".encode()
                    problems.append(harness.differs("with its screen gone, standard error",
                                                    expected, said))
                    self._report(session, kind, problems)
        self._fail_if_wrong()


class tax_sentence(Prompt, ProgramTest):
    program = "tax-sentence"
    sessions = [
        row("tax_sentence", "30000\n", harness.PROGRAMS[program].reply),
        row("tax_sentence_cents", "0.05\n", answers.tax_sentence.sentence("0.05", "0.00", "0.05")),
        row("tax_sentence_invalid", "-5\n", answers.tax_sentence.invalid),
    ]


class tax_single(Prompt, ProgramTest):
    program = "tax-single"
    sessions = [
        row("tax_single", "10000\n", harness.PROGRAMS[program].reply),
        row("tax_single_untaxed", "5000\n", answers.tax_single.equal("5000.000000")),
    ]


class tax_lines(Prompt, ProgramTest):
    program = "tax-lines"
    sessions = [
        row("tax_lines", "10000\n", harness.PROGRAMS[program].reply),
        row("tax_lines_untaxed", "5000\n", answers.tax_lines.untaxed("5000.00")),
    ]


class group_prompt(Prompt, ProgramTest):
    program = "group-prompt"
    sessions = [row("group_prompt", "7\n", harness.PROGRAMS[program].reply)]


if __name__ == "__main__":
    unittest.main()

"""What the tests know of the seven programs, the one function that runs
a row, and the runner of a program's tests: a program is started as a shell
starts it, with no arguments, and every byte it writes is compared. CTest
gives PROGRAMS_DIR (the built programs) and BUILD_FACTS (a program built as
they are, which says how they were built and how their C library words each
cause), and runs `harness.py tax_single` for the tests of tax-single."""
import ast
import dataclasses
import difflib
import functools
import inspect
import os
import pathlib
import re
import resource
import select
import signal
import subprocess
import sys
import tempfile
import tokenize
import unittest

import answers

# unittest leaves this module's lines out of a failure's traceback: a
# failing row is shown by its own line, not by the harness's.
__unittest = True

ROOT = pathlib.Path(__file__).resolve().parent.parent
BIN = pathlib.Path(os.environ.get("PROGRAMS_DIR", ROOT / "build/default/bin"))
BUILD_FACTS = pathlib.Path(os.environ.get("BUILD_FACTS", ROOT / "build/default/tests/build-facts"))
# Set where the programs are of another CPU, started through an emulator
# (qemu-user) whose own descriptors and memory count as theirs.
EMULATOR = os.environ.get("TESTS_EMULATOR")
# CI makes every check's tool, the German locale among them: there a lack
# is a failure, not a skip.
ALL_CHECKS = os.environ.get("ALL_CHECKS") == "ON"
LINUX = sys.platform.startswith("linux")

# How long a program may take to end once it has all its input, or to take
# more of it. The programs end in milliseconds; one that runs on is ended,
# and its case fails naming it, well within the test's deadline
# (tests/CMakeLists.txt).
PATIENCE = 5

BUILD_HINT = "from the project's root, build them with: cmake --workflow --preset default"

# No program a test starts outlives the run. Ctrl-C, timeout's signal and
# CTest's deadline reach each program as they reach the runner; a SIGTERM
# sent to the runner alone is made an exception, as Ctrl-C is, so that
# whatever runs a program (subprocess.run, a `with` around Popen) kills it
# on the way out.
signal.signal(signal.SIGTERM, signal.default_int_handler)


@dataclasses.dataclass
class Program:
    name: str
    prompt: str = ""  # written before it reads; empty where it reads nothing
    typed: str = ""  # a typical input
    reply: str = ""  # every byte written for that input after the prompt

    @property
    def path(self):
        return BIN / self.name


PROGRAMS = {program.name: program for program in [
    Program("tax-sentence", answers.tax_sentence.prompt, "30000\n",
            answers.tax_sentence.sentence("30000.00", "5275.00", "24725.00")),
    Program("tax-single", answers.tax_single.prompt, "10000\n",
            answers.tax_single.taxed("9877.000000", "123", "10000.000000")),
    Program("tax-lines", answers.tax_lines.prompt, "10000\n",
            answers.tax_lines.taxed("10000.00", "123", "9876.74")),
    Program("group-prompt", answers.group_prompt.prompt, "7\n",
            answers.group_prompt.answer("7")),
    # The loop programs read nothing: what they are given does not matter.
    # count-by-ten's five passes never reach 50.
    Program("count-by-ten", reply="".join(
        answers.count_by_ten.line(a, weiter) for a, weiter in
        [("0", "0"), ("10", "1"), ("20", "2"), ("30", "3"), ("40", "4")])),
    Program("hello-loops", typed="7\n", reply=10 * answers.hello_loops.greeting),
    Program("nested-break"),
]}


def _probe():
    """What BUILD_FACTS prints, a fact a line: its name, a blank, its value."""
    try:
        done = subprocess.run([BUILD_FACTS], capture_output=True, text=True, timeout=PATIENCE)
    except OSError as error:
        raise AssertionError(f"cannot start {BUILD_FACTS}: {error.strerror}; {BUILD_HINT}")
    return dict(line.split(" ", 1) for line in done.stdout.splitlines())


_facts = {}


def fact(name):
    """A fact of the build: "yes" or "no", or a cause in the programs' own
    C library's words (fact("ENOSPC"))."""
    if not _facts:
        _facts.update(_probe())
    return _facts[name]


def gnu_libc():
    return fact("gnu_libc") == "yes"


_said_unchecked = False


def unread_checked():
    """Whether a row's unread input can be checked: only the GNU C library
    leaves a shared input file's offset, at exit, just after what was read.
    Where it cannot, the rows pass on what they compare, and the run says
    so once."""
    global _said_unchecked
    if not gnu_libc() and not _said_unchecked:
        _said_unchecked = True
        print("harness: not checked in this run: the input each row leaves unread, which only "
              "the GNU C library shows", file=sys.stderr, flush=True)
    return gnu_libc()


@dataclasses.dataclass
class Row:
    """What is typed, every byte the program must write after its prompt,
    and, where given, the input it must leave unread for what runs next on
    the same input file. `where` is the file and line of the row."""
    name: str
    typed: "str | bytes"
    reply: str
    unread: "str | bytes | None" = None
    where: str = ""


def _caller():
    frame = inspect.currentframe().f_back.f_back
    return f"{os.path.relpath(frame.f_code.co_filename, ROOT)}:{frame.f_lineno}"


def row(name, typed, reply, unread=None):
    """A row of a table, which knows the line it is written on."""
    return Row(name, typed, reply, unread, _caller())


@dataclasses.dataclass
class Shared:
    """A row that several programs answer, each in its own words."""
    name: str
    typed: "str | bytes"
    answers: dict
    unread: "str | bytes | None" = None
    where: str = ""

    def row_for(self, program):
        if program not in self.answers:
            raise AssertionError(f"{self.where}: the row {self.name} gives no answer for {program}")
        return Row(self.name, self.typed, self.answers[program], self.unread, self.where)


def shared(name, typed, answers, unread=None):
    return Shared(name, typed, answers, unread, _caller())


def as_bytes(text):
    return bytes(text) if isinstance(text, (bytes, bytearray)) else text.encode()


@dataclasses.dataclass
class Run:
    out: bytes
    err: bytes
    status: int  # as subprocess gives it: below 0 for the signal that ended it
    unread: bytes


def run(program, typed="", *, stdin=None, stdout=subprocess.PIPE, env=None, memory=None,
        close=(), sigpipe_ignored=False):
    """Runs `program` with `typed` as the whole of its standard input, in a
    file whose offset it shares, so that what it left unread is known once
    it has ended; or with `stdin` instead. `close` lists its descriptors to
    close, `memory` limits its address space, `env` is added to the test's
    environment. A program that cannot start or does not end fails."""
    def prepare():
        for descriptor in close:
            os.closerange(descriptor, descriptor + 1)
        if memory:
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))

    with tempfile.TemporaryFile() as text:
        text.write(as_bytes(typed))
        text.flush()
        text.seek(0)
        try:
            # Python ignores SIGPIPE; a program gets its default back, unless
            # the test wants a write to a broken pipe to fail instead.
            done = subprocess.run(
                [program.path], stdin=text if stdin is None else stdin, stdout=stdout,
                stderr=subprocess.PIPE, env=dict(os.environ, **(env or {})),
                preexec_fn=prepare if close or memory else None,
                restore_signals=not sigpipe_ignored, timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{program.name} did not end within {PATIENCE} s: ended by the "
                                 "test") from None
        except OSError as error:
            raise AssertionError(f"cannot start {program.path}: {error.strerror}") from None
        offset = os.lseek(text.fileno(), 0, os.SEEK_CUR)
    return Run(done.stdout or b"", done.stderr, done.returncode, as_bytes(typed)[offset:])


def feed(descriptor, data, program):
    """Writes all of `data` into a pipe to `program`, as it reads it; a
    program that takes none of it for PATIENCE seconds fails."""
    os.set_blocking(descriptor, False)
    data = memoryview(as_bytes(data))
    while data:
        if not select.select([], [descriptor], [], PATIENCE)[1]:
            raise AssertionError(f"{program} took none of its input for {PATIENCE} s: "
                                 f"{len(data)} bytes were not taken")
        data = data[os.write(descriptor, data):]


def ending(status):
    if status >= 0:
        return f"exit status {status}"
    return f"signal {-status} ({signal.strsignal(-status)})"


def shown(data):
    """Bytes as a terminal shows them: UTF-8 as it is, a newline as "↵",
    other control bytes and bytes that are no UTF-8 escaped."""
    text = as_bytes(data).decode(errors="backslashreplace")
    escaped = {"\n": "↵", "\t": "\\t", "\r": "\\r"}
    return "".join(escaped.get(c, f"\\x{ord(c):02x}" if ord(c) < 0x20 or c == "\x7f" else c)
                   for c in text)


def typed_shown(data):
    """What was typed, as shown, in quotes; a long input is cut in its middle
    to its first and last few bytes and its length."""
    data = as_bytes(data)
    if len(data) <= 60:
        return f'"{shown(data)}"'
    return f'"{shown(data[:16])}…{shown(data[-16:])}" ({len(data)} bytes)'


def listing(data):
    lines = as_bytes(data).splitlines(keepends=True)
    return "".join(f"    «{shown(line)}»\n" for line in lines) or "    nothing\n"


def difference(expected, actual):
    """Expected and actual, a line at a time as shown: a line of both once,
    a line of one of them after - (expected) or + (actual)."""
    def lines(data):
        return [shown(line) + "\n" for line in as_bytes(data).splitlines(keepends=True)]
    return "".join("    " + line for line in difflib.ndiff(lines(expected), lines(actual))
                   if not line.startswith("?")) or "    both nothing\n"


# Numbers as the answers show them, and infinity and not-a-number as printf
# writes them: what a row gives, not words.
NUMBER = re.compile(r"-?(?:\d+(?:\.\d+)?|inf|nan)")


def skeleton(text):
    return NUMBER.sub("#", as_bytes(text).decode(errors="backslashreplace"))


@functools.cache
def words_kept():
    """Each string of answers.py by its line, as a skeleton: its words,
    with # for each number and each {…} in it. Read at the first failure
    that needs it, not by every run."""
    path = pathlib.Path(answers.__file__)
    kept = []
    with path.open("rb") as source:
        for token in tokenize.tokenize(source.readline):
            if token.type == tokenize.STRING:
                prefix = re.match(r"[A-Za-z]*", token.string).group()
                text = ast.literal_eval(re.sub(r"\{[^{}]*\}", "0", token.string[len(prefix):])
                                        if "f" in prefix.lower() else token.string[len(prefix):])
                if re.search(r"[^\W\d_]", text):
                    kept.append((f"{path.relative_to(ROOT)}:{token.start[0]}", skeleton(text)))
    return kept



def words_of(expected, actual):
    """Where only numbers differ, or one output stops short of the other,
    None. Otherwise the line of answers.py that keeps the words where
    expected and actual first differ, with that line of each, numbers shown
    as #."""
    wanted, got = skeleton(expected), skeleton(actual)
    if wanted.startswith(got) or got.startswith(wanted):
        return None
    at = next((k for k, (a, b) in enumerate(zip(wanted, got)) if a != b),
              min(len(wanted), len(got)))
    where = next((place for place, words in words_kept() for start in
                  [m.start() for m in re.finditer(re.escape(words), wanted)]
                  if start <= at < start + len(words)), None) or next(
        (place for place, words in words_kept() if wanted[:at].endswith(words)), "tests/answers.py")
    line = wanted[:at].count("\n")
    def nth(text):
        lines = text.split("\n")
        return shown(lines[line]) if line < len(lines) else ""
    return where, nth(wanted), nth(got)


class Problem(str):
    """What differs, as told; `words` where the words differ (words_of)."""
    words = None


def differs(what, expected, actual):
    """None where expected and actual are the same bytes; else a problem
    that says `what` differs and shows both."""
    if as_bytes(expected) == as_bytes(actual):
        return None
    problem = Problem(f"{what} differs\n{difference(expected, actual)}")
    problem.words = words_of(expected, actual)
    return problem


class Mismatch(AssertionError):
    """A case's failure: `case` names it, `problems` say what is wrong."""

    def __init__(self, case, problems):
        super().__init__("\n".join(case + problem for problem in problems))
        self.case = case
        self.words = next((p.words for p in problems if getattr(p, "words", None)), None)


class ProgramTest(unittest.TestCase):
    """The tests of one program, `program`, named for it (tax_lines for
    tax-lines), so that `-k tax_lines` selects them."""
    program = None

    @classmethod
    def setUpClass(cls):
        path = PROGRAMS[cls.program].path
        if not os.access(path, os.X_OK):
            raise AssertionError(f"cannot start {path}: "
                                 f"{'not allowed' if path.exists() else 'no such file'}; "
                                 f"{BUILD_HINT}")

    @property
    def me(self):
        return PROGRAMS[self.program]

    def check_rows(self, rows, env=None):
        for each in rows:
            if isinstance(each, Shared):
                each = each.row_for(self.program)
            with self.subTest(row=each.name):
                self.check_row(each, env)

    def check_row(self, row, env=None):
        """The row's input gives exactly the program's prompt and the row's
        reply, exit status 0, nothing on standard error (where a sanitizer
        would report) and the row's unread input. A failure names the row,
        the line where it is written and what was typed."""
        program = self.me
        try:
            done = run(program, row.typed, env=env)
        except AssertionError as error:
            self.report(row, [str(error)])
        prompt = program.prompt.encode()
        # A changed prompt changes every row, and is named as such; below an
        # unchanged prompt only the answer is shown.
        if not done.out.startswith(prompt):
            problems = [differs("the prompt", prompt + row.reply.encode(), done.out)]
        else:
            problems = [differs("the answer after the prompt", row.reply,
                                done.out[len(prompt):])]
        problems = [problem for problem in problems if problem]
        if done.status != 0:
            problems.append(f"it ended with {ending(done.status)}, not exit status 0")
        if done.err:
            problems.append("it wrote to standard error:\n" + listing(done.err))
        if row.unread is not None and unread_checked() and done.unread != as_bytes(row.unread):
            problems.append("the input is not left where scanf leaves it: unread "
                            f"{typed_shown(done.unread)}, not {typed_shown(row.unread)}")
        self.report(row, problems)

    def report(self, row, problems, how=""):
        """Fails where there are problems, each on its own line with the
        row's line, its name, `how` it ran and what was typed."""
        if problems:
            raise Mismatch(f"{row.where}: {self.program} row {row.name}{how}, "
                           f"typed {typed_shown(row.typed)}: ", problems)

    def assertSameText(self, expected, actual, what):
        problem = differs(what, expected, actual)
        if problem:
            raise Mismatch(f"{self.id()}: ", [problem])


class Result(unittest.TextTestResult):
    """unittest's result, but that a difference of words that many cases
    share is told once, first, naming the line of answers.py that keeps
    them, with a line for each case; every case still fails on its own."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        # Each case's Mismatch. unittest's subtests of one test compare
        # equal: they are told apart by identity.
        self.told = []

    def addFailure(self, test, err):
        super().addFailure(test, err)
        if isinstance(err[1], Mismatch):
            self.told.append((test, err[1]))

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None and isinstance(err[1], Mismatch):
            self.told.append((subtest, err[1]))

    def printErrors(self):
        shared = {}
        for test, mismatch in self.told:
            if mismatch.words:
                shared.setdefault(mismatch.words, []).append((test, mismatch))
        for (where, wanted, got), cases in shared.items():
            self.stream.writeln(f"{where}: the words kept here differ from what the program "
                                f"writes, in {len(cases)} case{'s' if len(cases) > 1 else ''} "
                                "(# for each number):")
            self.stream.writeln(f"    - {wanted}\n    + {got}")
            for test, mismatch in cases:
                self.stream.writeln(f"  {mismatch.case.rstrip(': ')}")
            self.stream.writeln()
        for test, mismatch in self.told:
            if not mismatch.words:
                self.stream.writeln(f"FAIL: {test}\n{mismatch}\n")
        told = {id(test) for test, _ in self.told}
        self.printErrorList("ERROR", self.errors)
        self.printErrorList("FAIL", [(test, text) for test, text in self.failures
                                     if id(test) not in told])


class Runner(unittest.TextTestRunner):
    resultclass = Result


def _tests(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _tests(test)
        else:
            yield test


def main():
    """Runs, from every *_test.py, the tests of the programs named as the
    tests spell them (tax_single for tax-single): those of the classes of
    that name. Tests that cannot be loaded fail too; naming tests of none
    fails."""
    names = sys.argv[1:]
    loaded = list(_tests(unittest.defaultTestLoader.discover(ROOT / "tests", "*_test.py")))
    chosen = [test for test in loaded if type(test).__name__ in names]
    if not chosen:
        line = inspect.getsourcelines(ProgramTest)[1]
        print(f"harness: no test of {' '.join(names) or 'no program'} in tests/*_test.py: a "
              "program's tests are in classes named for it, tax_single for tax-single, each a "
              f"ProgramTest (tests/harness.py:{line})", file=sys.stderr)
        return 1
    chosen += [test for test in loaded if isinstance(test, unittest.loader._FailedTest)]
    done = Runner(verbosity=0).run(unittest.TestSuite(chosen))
    return 0 if done.wasSuccessful() else 1


if __name__ == "__main__":
    # The tests import this file as the module harness: its classes are
    # theirs, not this run's copy of them.
    sys.exit(__import__("harness").main())

"""What the tests and the scripts know of the seven programs, and the one
way to run one: a program is started as a shell starts it, with no
arguments, and every byte it writes is compared. CTest gives PROGRAMS_DIR
(the built programs) and BUILD_FACTS (a program built as they are, which
says how they were built and how their C library words each cause), and
runs unittest's own discovery with -k tax_single for the cases of
tax-single."""
import atexit
import dataclasses
import difflib
import os
import pathlib
import re
import resource
import select
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

import answers

# unittest leaves this module's lines out of a failure's traceback: a
# failing table is shown by its test's own line, and its rows by theirs.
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
# its case fails naming it, and every later case of it fails at once.
PATIENCE = 5
BUILD_HINT = "from the project's root, build them with: cmake --workflow --preset default"

# No program a test starts outlives the run. Ctrl-C, timeout's signal and
# CTest's deadline reach each program as they reach the runner; a SIGTERM
# sent to the runner alone is made an exception, as Ctrl-C is, so that
# whatever runs a program (subprocess.run, a `with` around Popen) kills it
# on the way out.
signal.signal(signal.SIGTERM, signal.default_int_handler)


def test_name(program):
    """A program's name as Python spells it: tax_single for tax-single."""
    return program.replace("-", "_")


# Each program of programs.txt, and whether it is a calculator: built
# against the tariff.
LISTED = [(pathlib.Path(source).stem, "tariff" in modules)
          for source, *modules in (line.split() for line in
                                   (ROOT / "programs.txt").read_text().splitlines()
                                   if line and not line.startswith("#"))]
NAMES = [name for name, _ in LISTED]
CALCULATORS = [name for name, calculator in LISTED if calculator]


@dataclasses.dataclass
class Program:
    name: str
    typed: str = ""  # a typical input
    reply: str = ""  # every byte written for that input after the prompt
    folder: pathlib.Path = BIN

    @property
    def path(self):
        return self.folder / self.name

    @property
    def prompt(self):
        """What it writes before it reads; empty where it reads nothing."""
        return getattr(getattr(answers, test_name(self.name), None), "prompt", "")


TYPICAL = {
    "tax-sentence": ("30000\n", answers.tax_sentence.sentence("30000.00", "5275.00", "24725.00")),
    "tax-single": ("10000\n", answers.tax_single.taxed("9877.000000", "123", "10000.000000")),
    "tax-lines": ("10000\n", answers.tax_lines.taxed("10000.00", "123", "9876.74")),
    "group-prompt": ("7\n", answers.group_prompt.answer("7")),
    # The loop programs read nothing: what they are given does not matter.
    # count-by-ten's five passes never reach 50.
    "count-by-ten": ("", "".join(answers.count_by_ten.line(a, a // 10) for a in range(0, 50, 10))),
    "hello-loops": ("7\n", 10 * answers.hello_loops.greeting),
    "nested-break": ("", ""),
}
PROGRAMS = {name: Program(name, *TYPICAL[name]) for name in NAMES}


class ProgramFailed(AssertionError):
    """A program that cannot start or does not end."""


_facts = {}


def fact(name):
    """A fact of the build: "yes" or "no", or a cause in the programs' own
    C library's words (fact("ENOSPC"))."""
    if not _facts:
        try:
            done = subprocess.run([BUILD_FACTS], capture_output=True, text=True, timeout=PATIENCE)
        except OSError as error:
            raise ProgramFailed(f"cannot start {BUILD_FACTS}: {error.strerror}; {BUILD_HINT}")
        _facts.update(line.split(" ", 1) for line in done.stdout.splitlines())
    return _facts[name]


def gnu_libc():
    return fact("gnu_libc") == "yes"


_said = []  # what the run has said it does not check


def unread_checked():
    """Whether a row's unread input can be checked: only the GNU C library
    leaves a shared input file's offset, at exit, just after what was read.
    Where it cannot, the rows pass on what they compare, and the run says
    so once."""
    if not gnu_libc() and not _said:
        _said.append("unread")
        print("harness: not checked in this run: the input each row leaves unread, which only "
              "the GNU C library shows", file=sys.stderr, flush=True)
    return gnu_libc()


def as_bytes(text):
    return bytes(text) if isinstance(text, (bytes, bytearray)) else text.encode()


@dataclasses.dataclass
class Run:
    out: bytes
    err: bytes
    status: int  # as subprocess gives it: below 0 for the signal that ended it
    unread: bytes


# The programs that did not end in time: a hang fails each later case of
# the program at once instead of waiting again.
HUNG = {}


def hung(program, how):
    """Records that `program` did not end for `how` it was run, and the
    failure that says so."""
    HUNG[program.name] = how
    return ProgramFailed(f"{program.name} did not end within {PATIENCE} s: ended by the test")


def not_hung(program):
    if program.name in HUNG:
        raise ProgramFailed(f"{program.name} did not end within {PATIENCE} s in an earlier case "
                            f"({HUNG[program.name]}): not run again")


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

    not_hung(program)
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
            raise hung(program, f"typed {typed_shown(typed)}") from None
        except OSError as error:
            raise ProgramFailed(f"cannot start {program.path}: {error.strerror}; "
                                f"{BUILD_HINT}") from None
        offset = os.lseek(text.fileno(), 0, os.SEEK_CUR)
    return Run(done.stdout or b"", done.stderr, done.returncode, as_bytes(typed)[offset:])


def feed(descriptor, data, program):
    """Writes all of `data` into a pipe to `program`, as it reads it; a
    program that takes none of it for PATIENCE seconds fails."""
    os.set_blocking(descriptor, False)
    data = memoryview(as_bytes(data))
    while data:
        if not select.select([], [descriptor], [], PATIENCE)[1]:
            raise ProgramFailed(f"{program} took none of its input for {PATIENCE} s: "
                                f"{len(data)} bytes were not taken")
        data = data[os.write(descriptor, data):]


def ending(status):
    if status >= 0:
        return f"exit status {status}"
    return f"signal {-status} ({signal.strsignal(-status)})"


def shown(data):
    """Bytes as a terminal shows them: UTF-8 as it is, a newline as "↵", a
    blank that ends a line as "␣", which a terminal would not show, other
    control bytes and bytes that are no UTF-8 escaped."""
    text = as_bytes(data).decode(errors="backslashreplace")
    escaped = {"\n": "↵", "\t": "\\t", "\r": "\\r"}
    text = "".join(escaped.get(c, f"\\x{ord(c):02x}" if ord(c) < 0x20 or c == "\x7f" else c)
                   for c in text)
    return re.sub(r" (?= *(↵|$))", "␣", text)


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


def differs(what, expected, actual):
    """None where expected and actual are the same bytes; else what differs,
    and both, a line at a time as shown: a line of both once, a line of one
    of them after - (expected) or + (actual). Expected words that
    answers.py keeps are named by their line there."""
    if as_bytes(expected) == as_bytes(actual):
        return None
    def lines(data):
        return [shown(line) + "\n" for line in as_bytes(data).splitlines(keepends=True)]
    told = "".join("    " + line for line in difflib.ndiff(lines(expected), lines(actual))
                   if not line.startswith("?")) or "    both nothing\n"
    kept = f" (the words: {expected.where})" if getattr(expected, "where", None) else ""
    return f"{what} differs{kept}\n{told}"


@dataclasses.dataclass
class Row:
    """What is typed, every byte the program must write after its prompt
    (for a row that several programs answer, each one's in a dict), and,
    where given, the input it must leave unread for what runs next on the
    same input file. `where` is the file and line of the row."""
    name: str
    typed: "str | bytes"
    reply: "str | dict"
    unread: "str | bytes | None" = None
    where: str = ""
    module: str = ""
    checked: set = dataclasses.field(default_factory=set)  # the programs it was run for

    def reply_for(self, program):
        if not isinstance(self.reply, dict):
            return self.reply
        if program not in self.reply:
            raise AssertionError(f"{self.where}: the row {self.name} gives no answer for {program}")
        return self.reply[program]


# Every row of every table: a row written is a row run (_unreached, below).
_rows = []


def row(name, typed, reply, unread=None):
    """A row of a table, which knows the line it is written on."""
    caller = sys._getframe(1)
    made = Row(name, typed, reply, unread,
               f"{os.path.relpath(caller.f_code.co_filename, ROOT)}:{caller.f_lineno}",
               caller.f_globals["__name__"])
    _rows.append(made)
    return made


class ProgramTest(unittest.TestCase):
    """The cases of one program, `program`, in a class named for it
    (tax_lines for tax-lines), so that `-k tax_lines` selects them. A
    method that is not a case starts with _."""
    program = None

    @classmethod
    def setUpClass(cls):
        path = PROGRAMS[cls.program].path
        if not os.access(path, os.X_OK):
            raise ProgramFailed(f"cannot start {path}: "
                                f"{'not allowed' if path.exists() else 'no such file'}; "
                                f"{BUILD_HINT}")

    @property
    def me(self):
        return PROGRAMS[self.program]

    def check_rows(self, rows, env=None):
        """Runs every row; the table fails once, with its first differing
        row in full and a line for each other."""
        failed = []
        for each in rows:
            each.checked.add(self.program)
            problems = self._problems(each, env)
            if problems:
                failed.append((each, problems))
        if failed:
            first, problems = failed[0]
            told = [self._named(first) + problems[0], *problems[1:]]
            # The others by what differs first, a few rows to a line, each by
            # its line in the file of the first.
            alike = {}
            for each, problems in failed[1:]:
                alike.setdefault(problems[0].splitlines()[0], []).append(
                    f"{each.name} (line {each.where.rpartition(':')[2]})")
            for what, rows in alike.items():
                told.append(f"and in {len(rows)} more of its rows, {what}:")
                told += textwrap.wrap(", ".join(rows), 100, initial_indent="  ",
                                      subsequent_indent="  ")
            self.fail("\n".join(told))

    def check_row(self, row, env=None):
        self.check_rows([row], env)

    def _named(self, row, how=""):
        return f"{row.where}: {self.program} row {row.name}{how}, typed {typed_shown(row.typed)}: "

    def _problems(self, row, env=None):
        """What is wrong where the row's input does not give exactly the
        program's prompt and the row's reply, exit status 0, nothing on
        standard error (where a sanitizer would report) and the row's
        unread input."""
        program = self.me
        try:
            done = run(program, row.typed, env=env)
        except ProgramFailed as error:
            return [str(error)]
        prompt = program.prompt
        reply = row.reply_for(self.program)
        # A changed prompt changes every row, and is named as such; below an
        # unchanged prompt only the answer is shown.
        if not done.out.startswith(prompt.encode()):
            problems = [differs("the prompt", prompt, done.out[:len(prompt.encode())])]
        else:
            problems = [differs("the answer after the prompt", reply,
                                done.out[len(prompt.encode()):])]
        problems = [problem for problem in problems if problem]
        if done.status != 0:
            problems.append(f"it ended with {ending(done.status)}, not exit status 0")
        if done.err:
            problems.append("it wrote to standard error:\n" + listing(done.err))
        if row.unread is not None and unread_checked() and done.unread != as_bytes(row.unread):
            problems.append("the input is not left where scanf leaves it: unread "
                            f"{typed_shown(done.unread)}, not {typed_shown(row.unread)}")
        return problems

    def assertSameText(self, expected, actual, what):
        problem = differs(what, expected, actual)
        if problem:
            self.fail(problem)


def _unreached(program):
    """Each case written that no run reaches, by its file and line: a file
    that discovery does not find or cannot load, a class not named for its
    program, a method of a case's class that is no case, and a row that no
    case of `program` has checked."""
    found = []
    tests = ROOT / "tests"
    for path in sorted(tests.glob("*.py")):
        module = sys.modules.get(path.stem)
        if path.name in ("harness.py", "answers.py") or path.name.startswith("check-"):
            continue
        if not path.name.endswith("_test.py"):
            found.append(f"tests/{path.name}:1: discovery takes *_test.py alone")
        elif module is None:
            found.append(f"tests/{path.name}:1: it cannot be loaded")
    classes, seen = [ProgramTest], set()
    while classes:
        case = classes.pop()
        classes += case.__subclasses__()
        source = sys.modules[case.__module__].__file__
        if case is ProgramTest or not source.startswith(str(tests)):
            continue
        first = min((f.__code__.co_firstlineno for f in vars(case).values()
                     if hasattr(f, "__code__")), default=1)
        where = f"tests/{pathlib.Path(source).name}:{first}"
        if case.program and case.__name__ != test_name(case.program):
            found.append(f"{where}: the class {case.__name__} of {case.program} is named "
                         f"{test_name(case.program)}")
        for base in case.__mro__:
            if not base.__module__.endswith("_test"):
                continue
            for name, method in vars(base).items():
                if (hasattr(method, "__code__") and not name.startswith(("test", "_"))
                        and not hasattr(unittest.TestCase, name) and (base, name) not in seen):
                    seen.add((base, name))
                    found.append(f"tests/{pathlib.Path(method.__code__.co_filename).name}:"
                                 f"{method.__code__.co_firstlineno}: the method {name} is no "
                                 "case (a case's name starts with test, a helper's with _)")
    for made in _rows:
        if program not in made.checked and (isinstance(made.reply, dict) and program in made.reply
                                            or made.module == test_name(program) + "_test"):
            found.append(f"{made.where}: the row {made.name} of {program}")
    for each in found:
        print(f"{each}: reached by no run", file=sys.stderr)


# CTest names the program whose cases a run selects; once they have run,
# the run names what it did not reach.
if os.environ.get("ROWS_OF") in PROGRAMS:
    atexit.register(_unreached, os.environ["ROWS_OF"])

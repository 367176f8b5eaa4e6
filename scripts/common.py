"""What the scripts beside this module share: where the project and its
built programs are, how a program is run with a deadline, and how a script
ends: a usage error in one line with exit status 2, any other failure in one
line with exit status 1, Ctrl-C with exit status 130.
"""
import argparse
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# Where the README's first command puts the programs.
DEFAULT_BIN_DIR = ROOT / "build/programs/bin"
# The programs end in milliseconds; one that runs on is ended, and named.
PATIENCE = 10


class Failure(Exception):
    """What went wrong, in one line, such as a program that cannot be run."""


class Parser(argparse.ArgumentParser):
    """Ends a usage error with one line, and exit status 2."""

    def error(self, message):
        self.exit(2, f"{self.prog}: {message} (see --help)\n")


def bin_dir(parser, operand, programs):
    """The folder of the built programs: the operand, or the default; one
    that does not hold every program in `programs` is a usage error."""
    folder = pathlib.Path(operand).resolve() if operand else DEFAULT_BIN_DIR
    missing = [program for program in programs if not os.access(folder / program, os.X_OK)]
    if missing:
        parser.error(f"{folder} does not hold the built {', '.join(missing)}")
    return folder


def run(program, typed=None, stdin=subprocess.DEVNULL, what=None, status=0):
    """What the program writes to standard output, given the typed line or
    else the standard input `stdin`, as text. A program that does not end
    within PATIENCE seconds is ended, and that is a failure that names it
    and `what` it was given; so is one that cannot be run, that exits with
    another status than `status`, or that writes bytes that are not UTF-8.
    The environment is passed on, for an emulator that runs another CPU's
    programs (QEMU_LD_PREFIX); SIGPIPE is the program's default, as a shell
    starts it."""
    name = os.path.basename(program)
    given = {"input": (typed + "\n").encode()} if typed is not None else {"stdin": stdin}
    what = what if what is not None else (repr(typed) if typed is not None else "its input")
    try:
        done = subprocess.run([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=PATIENCE, check=False, **given)
    except subprocess.TimeoutExpired:
        raise Failure(f"{name} did not end within {PATIENCE} s after {what}: ended") from None
    except OSError as error:
        raise Failure(f"cannot run {program}: {error.strerror}") from None
    if done.returncode < 0:
        raise Failure(f"{name} was ended by signal {-done.returncode} after {what}")
    if done.returncode != status:
        raise Failure(f"{name} exited with status {done.returncode} after {what}")
    try:
        return done.stdout.decode()
    except UnicodeDecodeError:
        raise Failure(f"{name} answered {what} with bytes that are not UTF-8") from None


def emit(text):
    """Writes the report; a write that fails is a failure, named by its cause."""
    try:
        sys.stdout.write(text)
        sys.stdout.flush()
    except OSError as error:
        # Nothing more reaches the broken output, not even at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        raise Failure(f"write error: {error.strerror}") from None


def between(text, begin, end, name):
    """The part of `text` from the line `begin` to the line `end`, both
    included; a marker that is missing is a failure."""
    for marker in (begin, end):
        if marker not in text:
            raise Failure(f"{name} has no line {marker}")
    start = text.index(begin)
    stop = text.index(end, start) + len(end)
    return text[start:stop]


def main_of(prog, main):
    """Runs a script's `main` and ends it as the scripts end."""
    try:
        main()
    except KeyboardInterrupt:
        sys.stderr.write(f"{prog}: interrupted\n")
        sys.exit(130)
    except Failure as failure:
        sys.exit(f"{prog}: {failure}")

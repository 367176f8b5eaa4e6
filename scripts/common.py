"""What the scripts share: where the project and the built programs are, how
a program is run, how a file is written, and how a script ends."""
import functools
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
# Where the README's test command builds the programs, which the tests run:
# the scripts run the same ones by default, never older ones elsewhere.
DEFAULT_BIN_DIR = ROOT / "build/default/bin"
BUILD_COMMAND = "cmake --workflow --preset default"
# The programs end in milliseconds; one that runs on is ended, and named.
PATIENCE = 10


class Failure(Exception):
    """What went wrong, in one line."""


class ExitStatus(Failure):
    """A program ended with another exit status than expected."""


def bin_dir(operand, programs):
    """The folder of the built programs: the operand, or the default. One
    that lacks a program is a failure that says how to build it."""
    folder = pathlib.Path(operand).resolve() if operand else DEFAULT_BIN_DIR
    missing = [program for program in programs if not os.access(folder / program, os.X_OK)]
    if missing:
        raise Failure(f"{folder} does not hold the built {', '.join(missing)}; from the "
                      f"project's root, build them with: {BUILD_COMMAND}")
    return folder


def run(program, typed=None, stdin=subprocess.DEVNULL, status=0):
    """What the program writes to standard output, given the typed line or
    else the standard input `stdin`, as text. A program that cannot be run,
    does not end within PATIENCE seconds or exits with another status than
    `status` is a failure that names it."""
    name = os.path.basename(program)
    what = repr(typed) if typed is not None else "its input"
    try:
        done = subprocess.run([program], capture_output=True, timeout=PATIENCE,
                              **({"input": (typed + "\n").encode()} if typed is not None
                                 else {"stdin": stdin}))
    except subprocess.TimeoutExpired:
        raise Failure(f"{name} did not end within {PATIENCE} s after {what}") from None
    except OSError as error:
        raise Failure(f"cannot run {program}: {error.strerror}") from None
    if done.returncode != status:
        raise ExitStatus(f"{name} exited with status {done.returncode} after {what}")
    return done.stdout.decode(errors="replace")


@functools.cache
def prompt_of(program):
    """The program's prompt, or None where it reads nothing. A program that
    reads writes its prompt alone where its input cannot be read, and exits
    1; one that reads nothing does not notice."""
    unreadable = os.open("/", os.O_RDONLY)
    try:
        return run(program, stdin=unreadable, status=1)
    except ExitStatus:
        return None
    finally:
        os.close(unreadable)


def write_whole(path, text):
    """Writes `text` to `path` whole or not at all: into a new file beside
    it, which then takes its name, so that a full disk leaves it as it was."""
    path = pathlib.Path(path)
    with tempfile.NamedTemporaryFile("w", dir=path.parent, prefix=f".{path.name}.",
                                     delete=False, encoding="utf-8") as aside:
        try:
            aside.write(text)
            aside.close()
            if path.exists():
                shutil.copymode(path, aside.name)
            os.replace(aside.name, path)
        except BaseException:
            os.unlink(aside.name)
            raise


def main_of(prog, main):
    """Runs a script's `main`: a failure is one line and exit status 1,
    Ctrl-C exit status 130."""
    try:
        main()
        sys.stdout.flush()
    except Failure as error:
        sys.exit(f"{prog}: {error}")
    except OSError as error:
        # Python's own advice for an output that is gone: what is still
        # buffered for it goes nowhere at exit, instead of failing again.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(f"{prog}: {error.strerror}" + (f": {error.filename}" if error.filename else ""))
    except KeyboardInterrupt:
        sys.exit(130)

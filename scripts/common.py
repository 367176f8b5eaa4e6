"""What the scripts share: the documents' root, the built programs and the
tests' one way to run them, how a file is written, and how a script ends."""
import os
import pathlib
import shutil
import sys
import tempfile

# The tests know the programs: their names, their prompts, how each is run.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
import harness  # noqa: E402

# The documents are those of the folder the script runs in, the project's
# root; so are the programs the README's test command builds, which the
# tests run, and which the scripts run by default, never older ones
# elsewhere.
ROOT = pathlib.Path.cwd()
DEFAULT_BIN_DIR = pathlib.Path("build/default/bin")


class Failure(Exception):
    """What went wrong, in one line."""


def bin_dir(operand, programs):
    """The folder of the built programs: the operand, or the default. One
    that lacks a program is a failure that says how to build it."""
    folder = pathlib.Path(operand or DEFAULT_BIN_DIR).resolve()
    missing = [program for program in programs if not os.access(folder / program, os.X_OK)]
    if missing:
        raise Failure(f"{folder} does not hold the built {', '.join(missing)}; "
                      f"{harness.BUILD_HINT}")
    return folder


def run(folder, program, typed=None):
    """What the program in `folder` writes to standard output for the typed
    line, or for no input where `typed` is None, as text. A program that
    cannot be run, does not end or exits with a status other than 0 is a
    failure that names it."""
    done = harness.run(harness.Program(program, folder=folder),
                       "" if typed is None else typed + "\n")
    if done.status != 0:
        raise Failure(f"{program} ended with {harness.ending(done.status)} after "
                      f"{harness.typed_shown(typed or '')}")
    return done.out.decode(errors="replace")


def write_whole(path, text):
    """Writes `text` to `path` whole or not at all: into a new file beside
    it, which then takes its name, so that a full disk leaves it as it was."""
    path = pathlib.Path(path)
    with tempfile.NamedTemporaryFile("w", dir=path.parent, prefix=f".{path.name}.",
                                     delete=False, encoding="utf-8", newline="") as aside:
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
    except (Failure, harness.ProgramFailed) as error:
        sys.exit(f"{prog}: {error}")
    except OSError as error:
        # Python's own advice for an output that is gone: what is still
        # buffered for it goes nowhere at exit, instead of failing again.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.exit(f"{prog}: {error.strerror}" + (f": {error.filename}" if error.filename else ""))
    except KeyboardInterrupt:
        sys.exit(130)

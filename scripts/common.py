"""What the scripts beside this module share: where the project and its
built programs are, how a program is run with a deadline, and how a script
ends: a usage error in one line with exit status 2, any other failure in one
line with exit status 1, Ctrl-C with exit status 130, SIGTERM with 143;
no program a script started is left running after it.
"""
import argparse
import contextlib
import errno
import fcntl
import os
import pathlib
import selectors
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
# Where the README's first command puts the programs.
DEFAULT_BIN_DIR = ROOT / "build/programs/bin"
# The programs end in milliseconds; one that runs on is ended, and named.
PATIENCE = 10
# The programs answer in a few hundred bytes; one that writes more than
# this is ended, and named, before its output fills the script's memory.
OUTPUT_LIMIT = 1 << 20


class Failure(Exception):
    """What went wrong, in one line, such as a program that cannot be run."""


class Terminated(Exception):
    """SIGTERM came: the script ends as Ctrl-C ends it, cleaning up first."""


# The programs running now, each the leader of its own process group, so
# that ending a group ends whatever the program started too.
running = set()
running_lock = threading.Lock()
# Set once the script is ending: a program started after that is ended at
# once, so that no thread of the script leaves one behind.
closing = False


def end_running():
    """Ends every program still running, and all it started, and lets no
    other start."""
    global closing
    with running_lock:
        closing = True
        for process in running:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except OSError:
                pass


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


def mending(script, folder):
    """The command, as typed from the project's root, that runs `script` of
    scripts/ with --update on the programs in `folder`: the build whose
    check failed, named also where other builds sit beside it."""
    try:
        shown = str(pathlib.Path(folder).relative_to(ROOT))
    except ValueError:
        shown = str(folder)
    return f"scripts/{script} --update {shlex.quote(shown)}"


@contextlib.contextmanager
def started(command, **options):
    """The program `command` started in a process group of its own. Whatever
    ends the block, a deadline, a failure, Ctrl-C or SIGTERM, ends the
    program and all it started, unless it has ended."""
    try:
        process = subprocess.Popen(command, start_new_session=True, **options)
    except OSError as error:
        raise Failure(f"cannot run {command[0]}: {error.strerror}") from None
    with running_lock:
        running.add(process)
        ending = closing
    try:
        if ending:
            raise Failure(f"{os.path.basename(command[0])} was started as the script ended: ended")
        yield process
    finally:
        # Also once the program has ended: what it started in its group, a
        # process left in the background, ends with it.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except OSError:
            pass
        if process.returncode is None:
            process.wait()
        with running_lock:
            running.discard(process)


def communicate(process, data, name, what, deadline=PATIENCE):
    """What the started `process` writes to its pipes, as bytes (None for
    one that is not a pipe), once it has taken `data` on its standard input
    and ended. As Popen.communicate, but a program that writes more than
    OUTPUT_LIMIT bytes, or does not end within `deadline` seconds, is ended,
    and that is a failure that names it and `what` it was given."""
    end = time.monotonic() + deadline
    selector = selectors.DefaultSelector()
    read = {}
    for stream in (process.stdout, process.stderr):
        if stream is not None:
            os.set_blocking(stream.fileno(), False)
            selector.register(stream, selectors.EVENT_READ)
            read[stream] = bytearray()
    if process.stdin is not None:
        os.set_blocking(process.stdin.fileno(), False)
        selector.register(process.stdin, selectors.EVENT_WRITE)
    left = memoryview(data or b"")
    try:
        while selector.get_map():
            # A program that has ended while something it started holds its
            # output open has answered: what it wrote is in the pipe.
            ready = selector.select(min(0.1, max(0, end - time.monotonic())))
            if not ready and process.poll() is not None:
                ready = [(key, None) for key in selector.get_map().values()
                         if key.fileobj is not process.stdin]
                if not ready:
                    break
            if not ready and time.monotonic() >= end:
                raise Failure(f"{name} did not end within {deadline} s after {what}: ended")
            for key, _ in ready:
                stream = key.fileobj
                if stream is process.stdin:
                    try:
                        left = left[os.write(stream.fileno(), left[:1 << 16]):]
                    except BrokenPipeError:
                        left = left[:0]
                    if not left:
                        selector.unregister(stream)
                        stream.close()
                    continue
                try:
                    chunk = os.read(stream.fileno(), 1 << 16)
                except BlockingIOError:
                    # Nothing more from a program that has ended.
                    selector.unregister(stream)
                    continue
                if not chunk:
                    selector.unregister(stream)
                    continue
                read[stream] += chunk
                if len(read[stream]) > OUTPUT_LIMIT:
                    raise Failure(f"{name} wrote more than {OUTPUT_LIMIT} bytes after {what}: "
                                  "ended")
        try:
            process.wait(max(0, end - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise Failure(f"{name} did not end within {deadline} s after {what}: ended") from None
    finally:
        selector.close()
    return tuple(bytes(read[stream]) if stream in read else None
                 for stream in (process.stdout, process.stderr))


def put_in_place(aside, path):
    """Gives the finished file `aside` the name `path` in one rename, with
    the permissions of the file it replaces, or those of a new file."""
    try:
        mode = os.stat(path).st_mode & 0o7777
    except FileNotFoundError:
        mask = os.umask(0)
        os.umask(mask)
        mode = 0o666 & ~mask
    os.chmod(aside, mode)
    os.replace(aside, path)


def replace_file(path, text):
    """Writes `text` to the file `path` whole or not at all: into a file
    beside it, which then takes its name (put_in_place). A file that cannot
    be written is a failure, and `path` stays as it was."""
    path = pathlib.Path(os.path.realpath(path))
    try:
        handle, name = tempfile.mkstemp(prefix=f".{path.name}.", suffix=".tmp", dir=path.parent)
    except OSError as error:
        raise Failure(f"cannot write {path}: {error.strerror}") from None
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as aside:
            aside.write(text)
            aside.flush()
            os.fsync(aside.fileno())
        if path.exists() and not path.is_file():
            raise Failure(f"cannot write {path}: it is no regular file, and is left as it is")
        put_in_place(name, path)
    except OSError as error:
        raise Failure(f"cannot write {path}: {error.strerror}; it is left as it was") from None
    finally:
        if os.path.exists(name):
            os.unlink(name)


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
    typed_bytes = (typed + "\n").encode() if typed is not None else None
    what = what if what is not None else (repr(typed) if typed is not None else "its input")
    with started([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                 stdin=subprocess.PIPE if typed is not None else stdin) as process:
        out, _ = communicate(process, typed_bytes, name, what)
    if process.returncode < 0:
        raise Failure(f"{name} was ended by signal {-process.returncode} after {what}")
    if process.returncode != status:
        raise Failure(f"{name} exited with status {process.returncode} after {what}")
    try:
        return out.decode()
    except UnicodeDecodeError:
        raise Failure(f"{name} answered {what} with bytes that are not UTF-8") from None


def emit(text):
    """Writes the report; a write that fails is a failure, named by its cause."""
    if sys.stdout is None:
        raise Failure(f"write error: {os.strerror(errno.EBADF)}")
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


def allow_running():
    """Lets programs start again, once no thread that started one before
    end_running() is left."""
    global closing
    with running_lock:
        closing = False


def hold_standard_descriptors():
    """A standard descriptor that is closed, or that a launcher left open on
    a file of its own in the wrong direction, gets /dev/null, so that no file
    the script opens lands on it. A report is then a write error, and a line
    on standard error is lost, as a C program's is."""
    for descriptor, wanted in ((0, os.O_RDONLY), (1, os.O_WRONLY), (2, os.O_WRONLY)):
        try:
            mode = fcntl.fcntl(descriptor, fcntl.F_GETFL) & os.O_ACCMODE
        except OSError:
            mode = None
        if mode == wanted or mode == os.O_RDWR:
            continue
        opened = os.open(os.devnull, os.O_RDWR)
        if opened != descriptor:
            os.dup2(opened, descriptor)
            os.close(opened)
        if descriptor == 1:
            sys.stdout = None
        elif descriptor == 2 and sys.stderr is None:
            sys.stderr = open(os.devnull, "w")
    # What the scripts say on standard error is said once, at best: a full or
    # closed standard error loses it, and no more. The report is the product.
    sys.stderr = Unfailing(sys.stderr)


class Unfailing:
    """A text stream whose failed writes are lost, and fail nothing."""

    def __init__(self, stream):
        self.stream = stream

    def write(self, text):
        try:
            return self.stream.write(text)
        except (OSError, ValueError):
            return len(text)

    def flush(self):
        try:
            self.stream.flush()
        except (OSError, ValueError):
            pass

    def isatty(self):
        try:
            return self.stream.isatty()
        except (OSError, ValueError):
            return False

    def __getattr__(self, name):
        return getattr(self.stream, name)


def terminate(signum, frame):
    raise Terminated


def main_of(prog, main):
    """Runs a script's `main` and ends it as the scripts end."""
    hold_standard_descriptors()
    signal.signal(signal.SIGTERM, terminate)
    try:
        main()
    except KeyboardInterrupt:
        end_running()
        sys.stderr.write(f"{prog}: interrupted\n")
        sys.exit(130)
    except Terminated:
        end_running()
        sys.stderr.write(f"{prog}: terminated\n")
        sys.exit(143)
    except Failure as failure:
        end_running()
        sys.exit(f"{prog}: {failure}")
    # What the system cannot give, said in one line: no temporary folder,
    # no thread, no memory.
    except MemoryError:
        end_running()
        sys.exit(f"{prog}: out of memory")
    except RuntimeError as error:
        end_running()
        sys.exit(f"{prog}: {error}")
    except OSError as error:
        end_running()
        sys.exit(f"{prog}: {error.strerror or error}"
                 + (f": {error.filename}" if error.filename else ""))
    finally:
        end_running()

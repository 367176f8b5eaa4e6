"""What the scripts beside this module share: where the project and its
built programs are, how a program is run with a deadline, how a document
is read and a file written whole, how a line reaches an output that may
break, and how a script ends: a usage error in one line with exit status 2,
any other failure in one line with exit status 1, Ctrl-C with exit status
130, SIGTERM with 143; no program a script started is left running after
it.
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
import stat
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
# A document the scripts read (a page, CALCULATORS.md) is a few KiB; a
# larger one is refused before it fills the script's memory.
DOCUMENT_LIMIT = 1 << 20


class Failure(Exception):
    """What went wrong, in one line, such as a program that cannot be run."""


class ExitStatus(Failure):
    """A program ended with another exit status than expected."""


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
        err.say(f"{self.prog}: {message} (see --help)")
        sys.exit(2)


def bin_dir(parser, operand, programs):
    """The folder of the built programs: the operand, or the default; one
    that does not hold every program in `programs` is a usage error."""
    folder = pathlib.Path(operand).resolve() if operand else DEFAULT_BIN_DIR
    missing = [program for program in programs if not os.access(folder / program, os.X_OK)]
    if missing:
        parser.error(f"{folder} does not hold the built {', '.join(missing)}")
    return folder


def mending(script, folder, *given):
    """The command, as typed from the project's root, that runs `script` of
    scripts/ with --update on the programs in `folder` and the options the
    check was `given`: the build whose check failed, named also where other
    builds sit beside it, and no more than that check covered."""
    try:
        shown = str(pathlib.Path(folder).relative_to(ROOT))
    except ValueError:
        shown = str(folder)
    return " ".join(shlex.quote(word) for word in (f"scripts/{script}", "--update", *given, shown))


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


def read_document(path):
    """The text of the document at `path`, a page or CALCULATORS.md. One
    that is no regular file (a FIFO, a device, a folder) is refused before
    it is read, so that no read waits on it for ever; so is one larger than
    DOCUMENT_LIMIT, one that is not UTF-8 text, and one whose lines end in
    a carriage return too, which the scripts could not write back as it
    was. Each refusal is a failure that names the file, and its line where
    there is one."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError as error:
        raise Failure(f"cannot read {path}: {error.strerror}") from None
    with os.fdopen(descriptor, "rb") as document:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise Failure(f"{path} is no regular file, and is left as it is")
        try:
            data = document.read(DOCUMENT_LIMIT + 1)
        except OSError as error:
            raise Failure(f"cannot read {path}: {error.strerror}") from None
    if len(data) > DOCUMENT_LIMIT:
        raise Failure(f"{path} is larger than {DOCUMENT_LIMIT} bytes, which no document of the "
                      "project is, and is left as it is")
    try:
        text = data.decode()
    except UnicodeDecodeError as error:
        line = data[:error.start].count(b"\n") + 1
        raise Failure(f"{path}:{line}: not UTF-8 text; the file is left as it is") from None
    if "\r" in text:
        line = text[:text.index("\r")].count("\n") + 1
        raise Failure(f"{path}:{line}: a carriage return, where every line ends in a newline "
                      "alone; the file is left as it is")
    return text


def no_regular_file(path):
    """Whether something other than a regular file has the name `path`."""
    try:
        return not stat.S_ISREG(os.lstat(path).st_mode)
    except FileNotFoundError:
        return False


@contextlib.contextmanager
def whole_file(path):
    """Writes the file `path` whole or not at all. The block is given the
    name of a new, empty file beside it to fill; once the block has ended
    without a failure, that file, synced to the disk, takes the name `path`
    in one rename, with the permissions of the file it replaces, or those of
    a new file. Otherwise it is removed, and `path` stays as it was. A name
    that is a link names the file it leads to, and the link stays; one that
    is no regular file (a folder, a device, a FIFO) is refused, never
    replaced."""
    name = pathlib.Path(path)
    target = pathlib.Path(os.path.realpath(path))
    if no_regular_file(target):
        raise Failure(f"cannot write {name}: it is no regular file, and is left as it is")
    try:
        handle, aside = tempfile.mkstemp(prefix=f".{target.name}.", suffix=".tmp",
                                         dir=target.parent)
        os.close(handle)
    except OSError as error:
        raise Failure(f"cannot write {name}: {error.strerror}") from None
    try:
        yield pathlib.Path(aside)
        try:
            mode = os.stat(target).st_mode & 0o7777
        except FileNotFoundError:
            mask = os.umask(0)
            os.umask(mask)
            mode = 0o666 & ~mask
        descriptor = os.open(aside, os.O_RDONLY)
        try:
            os.fchmod(descriptor, mode)
            os.fsync(descriptor)
        finally:
            os.close(descriptor)
        if no_regular_file(target):
            raise Failure(f"cannot write {name}: it is no regular file, and is left as it is")
        os.replace(aside, target)
    except OSError as error:
        raise Failure(f"cannot write {name}: {error.strerror}; it is left as it was") from None
    finally:
        if os.path.lexists(aside):
            os.unlink(aside)


def write_document(path, text):
    """Writes `text` to the file `path` as whole_file() does."""
    with whole_file(path) as aside:
        try:
            aside.write_text(text, encoding="utf-8")
        except OSError as error:
            raise Failure(f"cannot write {path}: {error.strerror}; it is left as it "
                          "was") from None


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
        raise ExitStatus(f"{name} exited with status {process.returncode} after {what}")
    try:
        return out.decode()
    except UnicodeDecodeError:
        raise Failure(f"{name} answered {what} with bytes that are not UTF-8") from None


class Output:
    """Where a script says its lines: a standard descriptor that may break,
    closed, full, or a pipe whose reader has gone. The first write that
    fails keeps its cause as `error`, and nothing more is written there, not
    even at exit; whether that fails the script is the script's to say.
    Bytes go to the descriptor as they are written, past Python's buffers,
    which would try again at exit."""

    def __init__(self, descriptor):
        self.descriptor = descriptor
        self.error = None

    def write(self, text):
        left = memoryview(os.fsencode(text))
        while left and self.error is None:
            try:
                left = left[os.write(self.descriptor, left):]
            except OSError as error:
                self.error = error.strerror

    def say(self, line):
        self.write(line + "\n")


# The report, and what the scripts say on standard error: said once, at
# best, since a full or closed standard error loses it, and no more.
out = Output(1)
err = Output(2)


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
            out.error = os.strerror(errno.EBADF)


def terminate(signum, frame):
    raise Terminated


def ending(prog, error):
    """The line that says why the script ends, where there is one, and its
    exit status; an error of another kind is the script's own fault, and is
    raised as it is."""
    if isinstance(error, KeyboardInterrupt):
        return f"{prog}: interrupted", 130
    if isinstance(error, Terminated):
        return f"{prog}: terminated", 143
    if isinstance(error, Failure):
        return f"{prog}: {error}", 1
    # What the system cannot give, said in one line: no temporary folder,
    # no thread, no memory.
    if isinstance(error, MemoryError):
        return f"{prog}: out of memory", 1
    if isinstance(error, RuntimeError):
        return f"{prog}: {error}", 1
    if isinstance(error, OSError):
        return (f"{prog}: {error.strerror or error}"
                + (f": {error.filename}" if error.filename else "")), 1
    # A usage error, which the parser has said; or --help.
    if isinstance(error, SystemExit):
        return None, error.code
    raise error


def only_ending():
    """From here the script only ends: a further Ctrl-C or SIGTERM, while it
    says why or Python shuts down, changes nothing."""
    for signum in (signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, signal.SIG_IGN)


def main_of(prog, main):
    """Runs a script's `main` and ends it as the scripts end."""
    status = 0
    try:
        signal.signal(signal.SIGINT, signal.default_int_handler)
        signal.signal(signal.SIGTERM, terminate)
        hold_standard_descriptors()
        main()
    except BaseException as error:
        only_ending()
        line, status = ending(prog, error)
        if line is not None:
            err.say(line)
    finally:
        only_ending()
        end_running()
    sys.exit(status)

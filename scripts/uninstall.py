"""Removes every file that `cmake --install BUILD_DIR` wrote, as the install
recorded them in BUILD_DIR/install_record.txt, and names each one it
removes.
"""
import errno
import hashlib
import os
import re
import signal
import stat
import sys

from common import ROOT, Failure, Parser, err, out

PROG = "uninstall"
# The record's first two lines: the folders the install wrote the programs
# and the pages into, stage (DESTDIR) included, as the system resolved them.
HEAD = (re.compile(rb"programs in (/[^\n\0]*)"), re.compile(rb"pages in (/[^\n\0]*)"))
# Each line after them: a file's SHA-256, a blank, and the absolute path the
# system resolved when the install wrote it, with no link, `.` or `..`.
LINE = re.compile(rb"([0-9a-f]{64}) (/[^\n\0]*)")
# What the build installs: each program, and its manual page, whose names
# the source tree beside this script gives.
PROGRAMS = frozenset(page.stem for page in (ROOT / "man").glob("*.1"))


def installed_by_the_build(path, programs, pages):
    """Whether `path` is a file the install writes: a program in its
    programs' folder, or a program's page in its pages' folder."""
    folder, name = os.path.split(path)
    if name.endswith(".1"):
        return folder == pages and name[:-2] in PROGRAMS
    return folder == programs and name in PROGRAMS


def open_record(path):
    """The record opened for reading, where it may be trusted: a file of the
    user who runs the uninstall, which no one else may write, as git trusts
    only a repository of its user. Whoever may write the record could
    otherwise name any file, with that file's own hash."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except FileNotFoundError:
        raise Failure(f"{path} does not exist: nothing tells what an install from its folder "
                      "wrote; nothing removed (install again, then uninstall)") from None
    except OSError as error:
        if error.errno == errno.ELOOP:
            raise Failure(f"{path} is a link, which an install never writes: nothing "
                          "removed") from None
        raise Failure(f"cannot read {path}: {error.strerror}") from None
    status = os.fstat(descriptor)
    refusal = None
    if not stat.S_ISREG(status.st_mode):
        refusal = "is no regular file"
    elif status.st_uid != os.geteuid():
        refusal = (f"belongs to another user (uid {status.st_uid}), who could name any file "
                   "in it")
    elif status.st_mode & (stat.S_IWGRP | stat.S_IWOTH):
        refusal = (f"may be written by others (mode {stat.S_IMODE(status.st_mode):o}), who "
                   "could name any file in it")
    if refusal:
        os.close(descriptor)
        raise Failure(f"{path} {refusal}: nothing removed")
    return os.fdopen(descriptor, "rb")


def read_record(build):
    """The folders of the programs and of the pages, and each file the
    install wrote, as (path, SHA-256). A record that is not as an install
    writes it removes nothing."""
    path = os.path.join(build, "install_record.txt")
    try:
        with open_record(path) as record:
            lines = record.read().split(b"\n")
    except OSError as error:
        raise Failure(f"cannot read {path}: {error.strerror}") from None
    heads = [head.fullmatch(line) for head, line in zip(HEAD, lines)]
    if lines[-1] != b"" or len(lines) < 3 or not all(heads):
        raise Failure(f"{path} is not what an install writes: nothing removed")
    folders = [os.fsdecode(head.group(1)) for head in heads]
    files = []
    for number, line in enumerate(lines[2:-1], start=3):
        match = LINE.fullmatch(line)
        parts = match.group(2).split(b"/")[1:] if match else []
        if not match or any(part in (b"", b".", b"..") for part in parts):
            raise Failure(f"line {number} of {path} is not what an install writes: "
                          "nothing removed")
        files.append((os.fsdecode(match.group(2)), match.group(1).decode()))
    return folders, files


# How remove() ends with a file: removed now, gone before, or left.
REMOVED, GONE, LEFT = "removed", "gone", "left"


def complain(line):
    err.say(f"{PROG}: {line}")


def sha256(descriptor):
    digest = hashlib.sha256()
    while chunk := os.read(descriptor, 1 << 16):
        digest.update(chunk)
    return digest.hexdigest()


def remove(path, written_sum):
    """Removes one recorded file, only while it is what the install wrote,
    in one step: the file is moved into a new folder of the uninstall's own
    beside it, which no one else may enter, checked there, and removed there
    or put back. A file written or swapped in under its name meanwhile is
    not the one moved, and stays. Each folder on the path is opened from the
    one above it, following no link, so a folder swapped for a link leads
    nowhere else. LEFT where the file is left, said in one line."""
    *folders, name = path.split("/")[1:]
    opened = []
    try:
        try:
            opened.append(os.open("/", os.O_RDONLY | os.O_DIRECTORY))
            for folder in folders:
                opened.append(os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW,
                                      dir_fd=opened[-1]))
            found = os.lstat(name, dir_fd=opened[-1])
        except FileNotFoundError:
            return GONE
        except OSError as error:
            # A link, or a file, where the install found a folder.
            if error.errno in (errno.ENOTDIR, errno.ELOOP):
                complain(f"{path}: a folder on its path is no longer a folder: left as it is")
            else:
                complain(f"cannot reach {path}: {error.strerror}")
            return LEFT
        if not stat.S_ISREG(found.st_mode):
            complain(f"{path} is no longer what the install wrote: left as it is")
            return LEFT
        # Ctrl-C or SIGTERM waits until the file is removed or back in place.
        held = signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM})
        try:
            ended = remove_aside(path, name, opened[-1], written_sum)
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, held)
    finally:
        for descriptor in opened:
            os.close(descriptor)
    if ended == REMOVED:
        out.say(f"removed {path}")
    return ended


def remove_aside(path, name, folder, written_sum):
    """remove()'s one step, in the opened `folder` that holds `name`."""
    try:
        aside, into = folder_aside(name, folder)
    except OSError as error:
        complain(f"cannot remove {path}: {error.strerror}")
        return LEFT
    try:
        try:
            os.rename(name, name, src_dir_fd=folder, dst_dir_fd=into)
        except FileNotFoundError:
            return GONE
        except OSError as error:
            complain(f"cannot remove {path}: {error.strerror}")
            return LEFT
        try:
            file = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK, dir_fd=into)
            try:
                same = stat.S_ISREG(os.fstat(file).st_mode) and sha256(file) == written_sum
            finally:
                os.close(file)
        except OSError as error:
            complain(f"cannot read {path}: {error.strerror}")
            same = False
        else:
            if not same:
                complain(f"{path} is no longer what the install wrote: left as it is")
        if same:
            try:
                os.unlink(name, dir_fd=into)
                return REMOVED
            except OSError as error:
                complain(f"cannot remove {path}: {error.strerror}")
        # Back under its name, unless another file has taken it meanwhile:
        # a link, unlike a rename, replaces nothing.
        try:
            os.link(name, name, src_dir_fd=into, dst_dir_fd=folder, follow_symlinks=False)
            os.unlink(name, dir_fd=into)
        except OSError as error:
            complain(f"{path} could not be put back ({error.strerror}): it is left as "
                     f"{os.path.join(os.path.dirname(path), aside, name)}")
        return LEFT
    finally:
        try:
            os.rmdir(aside, dir_fd=folder)
        except OSError:
            pass
        os.close(into)


def folder_aside(name, folder):
    """A new folder in the opened `folder`, which only this user may enter,
    as its name and an opened descriptor."""
    while True:
        aside = f".{name}.uninstall-{os.urandom(6).hex()}"
        try:
            os.mkdir(aside, 0o700, dir_fd=folder)
            break
        except FileExistsError:
            continue
    into = os.open(aside, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW, dir_fd=folder)
    status = os.fstat(into)
    # Another user's folder, swapped in under the new name, is not entered.
    if status.st_uid != os.geteuid() or stat.S_IMODE(status.st_mode) & 0o077:
        os.close(into)
        raise OSError(errno.EPERM, f"{aside} is not the uninstall's own folder")
    return aside, into


def main():
    parser = Parser(
        prog=PROG, description=__doc__, allow_abbrev=False,
        usage="scripts/uninstall [BUILD_DIR]",
        epilog="BUILD_DIR defaults to build/programs, which the README's first command builds. "
               "The install records each file where the system wrote it, its stage (DESTDIR) "
               "included, with its SHA-256: a file is removed only there, only while it holds "
               "what the install wrote (moved aside, checked, then removed or put back), and "
               "without following a link. A line that names another file than a program in "
               "the folder the install wrote the programs into, or its page in the folder it "
               "wrote the pages into, is left. A record is read only where it belongs to the "
               "user who runs the uninstall and no one else may write it. DESTDIR is not read. "
               "Folders are kept, even where they are left empty. "
               "Exit status: 0 when every recorded file is gone; 1 when one is left (changed, "
               "out of reach or behind a link), the output could not be written, or the record "
               "is missing, not as an install writes it, or not to be trusted; 2 on a usage "
               "error.")
    parser.add_argument("build", nargs="?", metavar="BUILD_DIR",
                        default=str(ROOT / "build/programs"))
    build = parser.parse_args().build
    (programs, pages), files = read_record(build)

    failed = []
    removed = 0
    for path, written_sum in files:
        if not installed_by_the_build(path, programs, pages):
            complain(f"{path} is not a file this build installs, a program in {programs} or "
                     f"its page in {pages}: left as it is")
            failed.append(path)
        else:
            ended = remove(path, written_sum)
            removed += ended == REMOVED
            if ended == LEFT:
                failed.append(path)
    if not failed and removed == 0:
        out.say(f"nothing to remove: no file recorded in "
                f"{os.path.join(build, 'install_record.txt')} is installed")
    # Every file is removed, also once the output has failed; that is said
    # once, at the end.
    if out.error is not None:
        raise Failure(f"write error: {out.error}")
    if failed:
        sys.exit(1)


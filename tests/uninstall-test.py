#!/usr/bin/env python3
"""The install and scripts/uninstall: the install writes the seven programs
and their pages, and records each file where the system wrote it; the
uninstall removes exactly those files, only while they hold what was
written, and follows no link. An install whose files could not be
recorded truly is refused before it writes one."""
import hashlib
import os
import pathlib
import pwd
import re
import shutil
import stat
import subprocess
import sys
import threading

sys.dont_write_bytecode = True
from scriptcheck import BUILD, PROGRAMS, ROOT, SCRIPTS, Scratch, main, run, script  # noqa: E402

RECORD = BUILD / "install_record.txt"


def install(prefix, stage=None, component=None, build=BUILD, **options):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if stage is not None:
        env["DESTDIR"] = str(stage)
    chosen = ["--component", component] if component else []
    return run(["cmake", "--install", build, "--prefix", prefix, *chosen], env=env, **options)


def uninstall(*args, build=BUILD, **options):
    return script("uninstall", *args, build, **options)


def files(folder):
    return sorted(str(path.relative_to(folder)) for path in pathlib.Path(folder).rglob("*")
                  if path.is_file())


INSTALLED = sorted([f"bin/{program}" for program in PROGRAMS]
                   + [f"share/man/man1/{program}.1" for program in PROGRAMS])


PAGES = [path for path in INSTALLED if path.startswith("share/")]


def removed(prefix, paths=INSTALLED):
    """The lines the uninstall says as it removes `paths` under `prefix`."""
    return sorted(f"removed {pathlib.Path(prefix) / path}" for path in paths)


def said(done):
    """What the uninstall said, one line a file, in the order removed() gives."""
    return sorted(done.stdout.splitlines())


class Install(Scratch):
    def test_the_programs_and_their_pages_and_nothing_else(self):
        prefix = self.scratch / "prefix"
        self.assertEnds(install(prefix), 0)
        self.assertEqual(INSTALLED, files(prefix))

    def test_a_stage_or_prefix_that_cmake_and_the_system_read_apart_is_refused(self):
        # The system takes link/.. for real, CMake for the scratch folder.
        (self.scratch / "real/deep").mkdir(parents=True)
        (self.scratch / "link").symlink_to("real/deep")
        for stage, prefix in ((self.scratch / "link/../stage", "/usr"),
                              (self.scratch / "back\\slash", "/usr"),
                              (self.scratch / "stage", "/usr/./local"),
                              (None, self.scratch / "new\nline"),
                              (None, self.scratch / "semi;colon"),
                              (self.scratch / "br[ack", "/usr"),
                              (self.scratch / "stage", "/usr/br]ack"),
                              ("relative", "/usr")):
            with self.subTest(stage=stage, prefix=prefix):
                done = install(prefix, stage, cwd=self.scratch)
                self.assertNotEqual(0, done.returncode)
                # CMake wraps its message.
                self.assertIn("Nothing is installed" if stage != "relative"
                              else "not an absolute path", " ".join(done.stderr.split()))
                self.assertEqual([], files(self.scratch))

    def test_a_component_install_is_recorded_where_the_uninstall_finds_it(self):
        prefix = self.scratch / "prefix"
        self.assertEnds(install(prefix, component="docs"), 1)
        self.assertEqual([], files(self.scratch))
        self.assertEnds(install(prefix, component="Unspecified"), 0)
        self.assertEqual(INSTALLED, files(prefix))
        self.assertEqual(removed(prefix), said(uninstall()))
        self.assertEqual([], files(prefix))


    def test_the_record_is_the_users_alone_whatever_the_umask(self):
        prefix = self.scratch / "prefix"
        for umask in (0o000, 0o002, 0o022, 0o077):
            with self.subTest(umask=oct(umask)):
                self.assertEnds(install(prefix, umask=umask), 0)
                mode = RECORD.stat().st_mode
                self.assertFalse(mode & 0o022, f"{RECORD} is {stat.filemode(mode)}: others may "
                                 "write it")
                done = uninstall(umask=umask)
                self.assertEnds(done, 0)
                self.assertEqual(removed(prefix), said(done))
                self.assertEqual([], files(prefix))

    def test_pages_behind_a_link_or_in_an_absolute_folder_are_recorded_there(self):
        # A dotfile manager links a prefix's share to a folder of its own.
        prefix = self.scratch / "prefix"
        elsewhere = self.scratch / "share elsewhere"
        elsewhere.mkdir()
        prefix.mkdir()
        (prefix / "share").symlink_to(elsewhere)
        self.assertEnds(install(prefix), 0)
        self.assertIn(f"pages in {elsewhere}/man/man1\n", RECORD.read_text())
        self.assertEqual(sorted(f"removed {path}" for path in
                                [*(prefix / path for path in INSTALLED if path.startswith("bin")),
                                 *(elsewhere / path[len("share/"):] for path in INSTALLED
                                   if path.startswith("share"))]),
                         sorted(uninstall().stdout.splitlines()))
        self.assertEqual([], files(self.scratch))
        # A folder of pages named absolute is taken as it is, whatever the
        # prefix: a build configured so, which installs the programs built
        # under test.
        pages = self.scratch / "pages ü"
        build = self.scratch / "build"
        cache = (BUILD / "CMakeCache.txt").read_text()
        generator = re.search(r"^CMAKE_GENERATOR:INTERNAL=(.*)$", cache, re.M).group(1)
        compiler = re.search(r"^CMAKE_CXX_COMPILER:FILEPATH=(.*)$", cache, re.M).group(1)
        self.assertEnds(run(["cmake", "-S", ROOT, "-B", build, "-G", generator,
                             f"-DCMAKE_CXX_COMPILER={compiler}", "-DBUILD_TESTING=OFF",
                             f"-DCMAKE_INSTALL_MANDIR={pages}"]), 0)
        shutil.copytree(BUILD / "bin", build / "bin", dirs_exist_ok=True)
        self.assertEnds(install(prefix, build=build), 0)
        self.assertEqual(sorted(f"{program}.1" for program in PROGRAMS), files(pages / "man1"))
        done = uninstall(build=build)
        self.assertEnds(done, 0)
        self.assertEqual(sorted(removed(prefix, [path for path in INSTALLED if
                                                 path not in PAGES])
                                + removed(pages, [f"man1/{program}.1" for program in PROGRAMS])),
                         said(done))
        self.assertEqual([], files(prefix) + files(pages))


class InstalledPages(Scratch):
    """man-db's man, by the path the build found it at (MAN), reads each
    installed page."""

    def test_man_reads_each_page(self):
        prefix = self.scratch / "prefix"
        self.assertEnds(install(prefix), 0)
        for program in PROGRAMS:
            page = run([os.environ["MAN"], "-l", prefix / f"share/man/man1/{program}.1"])
            self.assertRegex(page.stdout, "(?m)^EXIT STATUS", program)


class Uninstall(Scratch):
    def test_removes_what_was_installed_under_any_name(self):
        prefix = self.scratch / "my prefix ü" / "-o'neil $HOME {*} #"
        (self.scratch / "my").write_text("not installed\n")
        self.assertEnds(install(prefix), 0)
        done = uninstall()
        self.assertEnds(done, 0)
        self.assertEqual(sorted(f"removed {prefix / path}" for path in INSTALLED),
                         sorted(done.stdout.splitlines()))
        self.assertEqual(["my"], files(self.scratch))
        self.assertEnds(uninstall(), 0, out=f"nothing to remove: no file recorded in "
                                            f"{RECORD} is installed\n")

    def staged(self):
        """A staged install, and at the prefix the stage mirrors, files the
        install did not write."""
        self.live = self.scratch / "live"
        self.stage = self.scratch / "stage"
        for path in INSTALLED:
            (self.live / path).parent.mkdir(parents=True, exist_ok=True)
            (self.live / path).write_text("not installed\n")
        self.assertEnds(install(self.live, self.stage), 0)
        self.prefix = self.stage / str(self.live).lstrip("/")
        self.assertEqual(INSTALLED, files(self.prefix))

    def assertLiveUntouched(self):
        for path in INSTALLED:
            self.assertEqual("not installed\n", (self.live / path).read_text())

    def test_staged_install_is_removed_from_the_stage_whatever_destdir_says(self):
        for destdir in (None, "", "/", str(self.scratch / "live")):
            with self.subTest(destdir=destdir):
                self.staged()
                env = dict(os.environ)
                env.pop("DESTDIR", None)
                if destdir is not None:
                    env["DESTDIR"] = destdir
                done = uninstall(env=env)
                self.assertEnds(done, 0)
                self.assertEqual(removed(self.prefix), said(done))
                self.assertEqual([], files(self.stage))
                self.assertLiveUntouched()

    def test_a_folder_swapped_for_a_link_is_not_followed(self):
        self.staged()
        staged_bin = self.stage / str(self.live).lstrip("/") / "bin"
        staged_bin.rename(self.scratch / "staged bin")
        staged_bin.symlink_to(self.live / "bin")
        done = uninstall()
        self.assertEnds(done, 1)
        self.assertEqual(removed(self.prefix, PAGES), said(done))
        self.assertEqual(sorted(f"uninstall: {staged_bin / program}: a folder on its path is no "
                                "longer a folder: left as it is" for program in PROGRAMS),
                         sorted(done.stderr.splitlines()))
        self.assertLiveUntouched()

    def test_a_file_that_changed_or_an_edited_record_removes_nothing_else(self):
        self.staged()
        staged = self.stage / str(self.live).lstrip("/")
        changed = staged / "bin/tax-single"
        changed.write_bytes(changed.read_bytes() + b"\n")
        before = changed.stat().st_ino
        # Each named by a line that holds its own hash: a file of no program
        # in the stage, a program's namesake outside the install, and
        # namesakes of a program and a page under the prefix, but not where
        # the install puts programs and pages.
        others = (self.stage / "etc/precious.conf", self.scratch / "elsewhere/bin/tax-lines",
                  staged / "etc/tax-lines", staged / "share/doc/x/man1/tax-lines.1")
        lines = RECORD.read_text().splitlines(keepends=True)
        for path in others:
            path.parent.mkdir(parents=True)
            path.write_text("mine\n")
            digest = hashlib.sha256(b"mine\n").hexdigest()
            lines.append(f"{digest} {path}\n")
        RECORD.write_text("".join(lines))
        done = uninstall()
        self.assertEnds(done, 1)
        self.assertEqual(removed(staged, [path for path in INSTALLED if path != "bin/tax-single"]),
                         said(done))
        self.assertEqual(sorted([f"uninstall: {changed} is no longer what the install wrote: "
                                 "left as it is"]
                                + [f"uninstall: {path} is not a file this build installs, a "
                                   f"program in {staged / 'bin'} or its page in "
                                   f"{staged / 'share/man/man1'}: left as it is"
                                   for path in others]),
                         sorted(done.stderr.splitlines()))
        for path in others:
            self.assertEqual("mine\n", path.read_text())
        # Put back as it was, and nothing of the uninstall's left beside it.
        self.assertEqual(before, changed.stat().st_ino)
        self.assertEqual(["tax-single"], os.listdir(staged / "bin"))

    def moved_while_checked(self, recorded):
        """A staged install whose tax-single is replaced by a file so large
        that checking it takes a while, recorded with the hash of what is
        `recorded` (the same file, or another), and a run of the uninstall
        while which, the moment tax-single's name is free, a new file is
        written under it. The run and the new file."""
        self.staged()
        program = self.stage / str(self.live).lstrip("/") / "bin/tax-single"
        size = 1 << 29
        with open(program, "wb") as file:
            file.truncate(size)
        digest = hashlib.sha256()
        zeros = bytes(1 << 20)
        for _ in range(size >> 20):
            digest.update(zeros)
        if not recorded:
            digest.update(b"more")
        text = RECORD.read_text()
        line = next(line for line in text.splitlines() if line.endswith(f" {program}"))
        RECORD.write_text(text.replace(line, f"{digest.hexdigest()} {program}"))
        written = []

        def write_when_free():
            while not written:
                moved = any(name.startswith(".tax-single.") for name in os.listdir(program.parent))
                if moved and not program.exists():
                    descriptor = os.open(program, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
                    os.write(descriptor, b"mine\n")
                    os.close(descriptor)
                    written.append(program)

        writer = threading.Thread(target=write_when_free, daemon=True)
        writer.start()
        done = uninstall()
        written.append(None)
        writer.join()
        self.assertIs(program, written[0], "no new file was written while the uninstall ran")
        return done, program

    def test_a_file_written_under_the_name_of_one_being_removed_stays(self):
        done, program = self.moved_while_checked(recorded=True)
        self.assertEnds(done, 0)
        self.assertEqual(removed(self.prefix), said(done))
        self.assertEqual("mine\n", program.read_text())
        self.assertEqual(["tax-single"], os.listdir(program.parent))

    def test_a_changed_file_that_cannot_be_put_back_is_named_where_it_is(self):
        done, program = self.moved_while_checked(recorded=False)
        self.assertEnds(done, 1)
        self.assertEqual(removed(self.prefix, [path for path in INSTALLED
                                               if path != "bin/tax-single"]), said(done))
        self.assertEqual("mine\n", program.read_text())
        aside = [name for name in os.listdir(program.parent) if name != "tax-single"]
        self.assertEqual(1, len(aside), aside)
        self.assertEqual(1 << 29, (program.parent / aside[0] / "tax-single").stat().st_size)
        self.assertIn(f"{program} could not be put back (File exists): it is left as "
                      f"{program.parent / aside[0] / 'tax-single'}", done.stderr)

    def test_a_record_others_may_write_removes_nothing(self):
        self.staged()
        for mode in (0o664, 0o646):
            with self.subTest(mode=oct(mode)):
                RECORD.chmod(mode)
                self.assertEnds(uninstall(), 1, ("may be written by others", "nothing removed"),
                                out="")
                self.assertEqual(INSTALLED, files(self.prefix))

    def test_a_record_not_as_an_install_writes_it_removes_nothing(self):
        self.staged()
        text = RECORD.read_text()
        first = text.split("\n")[2]
        climbing = first.replace("/bin/", "/bin/../bin/")
        for record in (text.replace(first, climbing), text.replace(first, first[1:]),
                       text.rstrip("\n"), text.split("\n", 1)[1],
                       text.replace("programs in", "programs at"),
                       # Before other lines, a line with a NUL would stop an
                       # uninstall half done.
                       text + f"{'0' * 64} /tmp/nul\0byte\n"):
            with self.subTest(record=record.split("\n")[2]):
                RECORD.write_text(record)
                self.assertEnds(uninstall(), 1, "nothing removed", out="")
                self.assertEqual(INSTALLED, files(self.prefix))
        RECORD.unlink()
        self.assertEnds(uninstall(), 1, ("install_record.txt does not exist", "nothing removed"),
                        out="")

    def test_prefix_slash(self):
        stage = self.scratch / "stage"
        self.assertEnds(install("/", stage), 0)
        self.assertEqual(INSTALLED, files(stage))
        self.assertEnds(uninstall(), 0)
        self.assertEqual([], files(stage))

    def test_output_that_cannot_be_written_is_said_once_and_everything_is_removed(self):
        # A pipe whose reader is gone before the first line is written, so
        # that every write fails at once, as after `| head -1` had ended.
        reader, writer = os.pipe()
        os.close(reader)
        self.addCleanup(os.close, writer)
        redirects = {"closed": (">&-", "Bad file descriptor"),
                     "pipe without a reader": (f">&{writer}", "Broken pipe")}
        if os.path.exists("/dev/full"):
            redirects["full"] = (">/dev/full", "No space left on device")
        for output, (redirect, cause) in redirects.items():
            with self.subTest(output=output):
                self.staged()
                done = uninstall(redirect=redirect, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, pass_fds=(writer,))
                self.assertEqual(f"uninstall: write error: {cause}\n", done.stderr)
                self.assertEqual([], files(self.stage))
                self.assertEqual(1, done.returncode)

    def test_usage(self):
        for arguments in (["--bogus"], ["one", "two"]):
            with self.subTest(arguments=arguments):
                self.assertEnds(script("uninstall", *arguments), 2, "uninstall: ", out="")
        self.assertEnds(script("uninstall", "--help"), 0)


class FolderItMayNotSearch(Scratch):
    staged = Uninstall.staged

    def test_leaves_what_it_cannot_reach(self):
        self.staged()
        staged_bin = self.stage / str(self.live).lstrip("/") / "bin"
        build, as_user = BUILD, []
        if os.getuid() == 0:
            # Root searches any folder: the uninstall runs as nobody, from a
            # copy of the scripts and the record in the scratch folder, which
            # nobody owns, since the clone may lie where nobody cannot reach.
            if not shutil.which("setpriv"):
                self.skipTest("as root, the check runs as nobody by setpriv, which is missing")
            tree = self.copy_tree("man")
            build = self.scratch / "build"
            build.mkdir()
            shutil.copy(RECORD, build)
            nobody = pwd.getpwnam("nobody")
            self.scratch.chmod(0o755)
            for path in [self.scratch, *self.scratch.rglob("*")]:
                os.lchown(path, nobody.pw_uid, nobody.pw_gid)
            as_user = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                       "--clear-groups", "--"]
            if run([*as_user, "test", "-x", self.scratch]).returncode != 0:
                self.skipTest(f"nobody cannot reach the scratch folder {self.scratch.parent}")
            command = [*as_user, tree / "scripts/uninstall", build]
        else:
            command = [SCRIPTS / "uninstall", build]
        staged_bin.chmod(0)
        self.addCleanup(staged_bin.chmod, 0o755)
        done = run(command)
        self.assertEnds(done, 1)
        self.assertEqual(removed(self.prefix, PAGES), said(done))
        self.assertEqual(sorted(f"uninstall: cannot reach {staged_bin / program}: Permission "
                                "denied" for program in PROGRAMS),
                         sorted(done.stderr.splitlines()))


class RecordOfAnotherUser(Scratch):
    staged = Uninstall.staged

    def test_removes_nothing(self):
        if os.geteuid() != 0:
            self.skipTest("root alone can give the record to another user")
        self.staged()
        nobody = pwd.getpwnam("nobody")
        os.chown(RECORD, nobody.pw_uid, nobody.pw_gid)
        self.addCleanup(os.chown, RECORD, 0, 0)
        self.assertEnds(uninstall(), 1, ("belongs to another user", "nothing removed"), out="")
        self.assertEqual(INSTALLED, files(self.prefix))


if __name__ == "__main__":
    main()

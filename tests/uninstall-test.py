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
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
from scriptcheck import BUILD, PROGRAMS, SCRIPTS, Scratch, main, run, script  # noqa: E402

RECORD = BUILD / "install_record.txt"


def install(prefix, stage=None, component=None, **options):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if stage is not None:
        env["DESTDIR"] = str(stage)
    chosen = ["--component", component] if component else []
    return run(["cmake", "--install", BUILD, "--prefix", prefix, *chosen], env=env, **options)


def uninstall(*args, **options):
    return script("uninstall", *args, BUILD, **options)


def files(folder):
    return sorted(str(path.relative_to(folder)) for path in pathlib.Path(folder).rglob("*")
                  if path.is_file())


INSTALLED = sorted([f"bin/{program}" for program in PROGRAMS]
                   + [f"share/man/man1/{program}.1" for program in PROGRAMS])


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
        self.assertEqual(14, len(uninstall().stdout.splitlines()))
        self.assertEqual([], files(prefix))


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
        self.assertEqual(INSTALLED, files(self.stage / str(self.live).lstrip("/")))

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
                self.assertEqual(14, len(done.stdout.splitlines()))
                self.assertEqual([], files(self.stage))
                self.assertLiveUntouched()

    def test_a_folder_swapped_for_a_link_is_not_followed(self):
        self.staged()
        staged_bin = self.stage / str(self.live).lstrip("/") / "bin"
        staged_bin.rename(self.scratch / "staged bin")
        staged_bin.symlink_to(self.live / "bin")
        done = uninstall()
        self.assertEnds(done, 1)
        self.assertEqual(7, len(done.stdout.splitlines()))
        self.assertEqual(7, len(done.stderr.splitlines()))
        self.assertIn("is no longer a folder: left as it is", done.stderr)
        self.assertLiveUntouched()

    def test_a_file_that_changed_or_an_edited_record_removes_nothing_else(self):
        self.staged()
        changed = self.stage / str(self.live).lstrip("/") / "bin/tax-single"
        changed.write_bytes(changed.read_bytes() + b"\n")
        # Each named by a line that holds its own hash: a file of no program
        # in the stage, and a program's namesake outside the install.
        precious = self.stage / "etc/precious.conf"
        namesake = self.scratch / "elsewhere/bin/tax-lines"
        lines = RECORD.read_text().splitlines(keepends=True)
        for path in (precious, namesake):
            path.parent.mkdir(parents=True)
            path.write_text("mine\n")
            digest = hashlib.sha256(b"mine\n").hexdigest()
            lines.append(f"{digest} {path}\n")
        RECORD.write_text("".join(lines))
        done = uninstall()
        self.assertEnds(done, 1)
        self.assertEqual(13, len(done.stdout.splitlines()))
        self.assertIn(f"{changed} is no longer what the install wrote", done.stderr)
        self.assertIn(f"{precious} is not a file this build installs", done.stderr)
        self.assertIn(f"{namesake} is not a file this build installs", done.stderr)
        self.assertEqual("mine\n", precious.read_text())
        self.assertEqual("mine\n", namesake.read_text())
        self.assertTrue(changed.exists())

    def test_a_record_others_may_write_removes_nothing(self):
        self.staged()
        for mode in (0o664, 0o646):
            with self.subTest(mode=oct(mode)):
                RECORD.chmod(mode)
                self.assertEnds(uninstall(), 1, ("may be written by others", "nothing removed"),
                                out="")
                self.assertEqual(14, len(files(self.stage)))

    def test_a_record_not_as_an_install_writes_it_removes_nothing(self):
        self.staged()
        text = RECORD.read_text()
        first = text.split("\n")[1]
        climbing = first.replace("/bin/", "/bin/../bin/")
        for record in (text.replace(first, climbing), text.replace(first, first[1:]),
                       text.rstrip("\n"), text.split("\n", 1)[1]):
            with self.subTest(record=record.split("\n")[1]):
                RECORD.write_text(record)
                self.assertEnds(uninstall(), 1, "nothing removed", out="")
                self.assertEqual(14, len(files(self.stage)))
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
                done = subprocess.run(
                    ["/bin/sh", "-c", f'exec "$0" "$1" {redirect}', SCRIPTS / "uninstall", BUILD],
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=60,
                    pass_fds=(writer,))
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
        self.assertEqual(7, len(done.stdout.splitlines()))
        self.assertIn("Permission denied", done.stderr)
        self.assertEqual(7, len(done.stderr.splitlines()))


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
        self.assertEqual(14, len(files(self.stage)))


if __name__ == "__main__":
    main()

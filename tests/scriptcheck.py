"""What the tests of the scripts share: where the project, its scripts and
the built programs are, a run of a script as a shell would start it, and
stand-ins for the programs. CTest gives the build's folders in the
environment: PROGRAMS_DIR (the built programs) and BUILD_DIR."""
import os
import pathlib
import random
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPTS = ROOT / "scripts"
BIN = pathlib.Path(os.environ.get("PROGRAMS_DIR", ROOT / "build/default/bin"))
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", BIN.parent))
PROGRAMS = (BUILD / "programs.txt").read_text().split()
CALCULATORS = ("tax-sentence", "tax-single", "tax-lines")


def answer_forms():
    """How each calculator answers an amount it taxes at 0 €, in its own
    words, as tests/answers.cpp holds them (the build's answer-forms writes
    them): {calculator: answer}, with the byte 1 where the amount is."""
    data = subprocess.run([os.environ["ANSWER_FORMS"]], capture_output=True, check=True,
                          timeout=DEADLINE).stdout.decode()
    fields = data.split("\0")[:-1]
    return dict(zip(fields[0::2], fields[1::2]))


def printf(text):
    """A shell's printf command that writes `text`, each byte 1 in it as the
    shell variable `amount`."""
    form = text.replace("\\", "\\\\").replace("%", "%%").replace("\n", "\\n")
    holes = form.count("\x01")
    return f"printf {shlex.quote(form.replace(chr(1), '%s'))}" + ' "$amount"' * holes


# Whatever a test waits for ends well within this; a hang fails the test.
DEADLINE = 120


def run(command, redirect="", env=None, limits=None, **options):
    """Runs `command` (a list) with the shell's `redirect` (">&-",
    "2>/dev/full") and the resource `limits` ({resource.RLIMIT_AS: n});
    returns the CompletedProcess, output and error as text."""
    import resource

    def limited():
        for kind, value in (limits or {}).items():
            resource.setrlimit(kind, (value, value))

    shell = ["/bin/sh", "-c", f'exec "$@" {redirect}', "sh", *map(str, command)]
    return subprocess.run(shell, capture_output="stdout" not in options, text=True,
                          env=env, timeout=DEADLINE, preexec_fn=limited if limits else None,
                          **options)


def script(name, *args, **options):
    """Runs scripts/NAME with `args`, as run() does."""
    return run([SCRIPTS / name, *args], **options)


def executable(path, text):
    path = pathlib.Path(path)
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


def long_sleep():
    """A command line that sleeps for minutes, in words that no other process
    on the machine uses, another test's among them, so that running() finds
    this one alone."""
    return f"sleep 299.{random.randrange(10 ** 8):08d}"


def running(pattern):
    """Whether a process whose whole command line is `pattern` runs."""
    return subprocess.run(["pgrep", "-fx", pattern], capture_output=True).returncode == 0


class Scratch(unittest.TestCase):
    """A test with a folder of its own, removed afterwards, and checks of a
    script's ending."""

    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="scripts-test ü "))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def calculators(self, **scripts):
        """A folder of stand-ins for the three calculators, each as quick as
        a calculator and worded as it is, taxing every amount at 0 €; those
        named (tax_lines="#!/bin/sh ...") are a script of the test's own.
        The tests of the scripts run no program of the build: a program's
        own tests are those that carry its name."""
        folder = self.scratch / "bin"
        folder.mkdir(exist_ok=True)
        for program, answer in answer_forms().items():
            text = scripts.get(program.replace("-", "_"))
            executable(folder / program, text if text is not None else
                       f"#!/bin/sh\necho '{program} prompt'\n"
                       "IFS= read -r amount || exit 0\n"
                       f"{printf(answer)}\n")
        return folder

    def assertEnds(self, done, status, err=None, out=None):
        """The run ended with `status`; its standard error is the one line
        `err` (or holds it, where `err` is a tuple of parts) and its output
        is `out`, where given."""
        said = f"exit status {done.returncode}, then:\n{done.stdout}{done.stderr}"
        self.assertEqual(status, done.returncode, said)
        self.assertNotIn("Traceback", done.stderr, said)
        if err is not None:
            self.assertEqual(1, done.stderr.count("\n"), said)
            for part in (err if isinstance(err, tuple) else (err,)):
                self.assertIn(part, done.stderr, said)
        if out is not None:
            self.assertEqual(out, done.stdout, said)

    def copy_tree(self, *names):
        """A copy of the scripts, beside copies of the named files and
        folders of the project, for a script that writes into the tree."""
        tree = self.scratch / "tree"
        shutil.copytree(SCRIPTS, tree / "scripts")
        for name in names:
            source = ROOT / name
            if source.is_dir():
                shutil.copytree(source, tree / name)
            else:
                shutil.copy2(source, tree / name)
        return tree


def main():
    """Runs the tests named on the command line. Where one was skipped, the
    test as a whole has not checked all it claims: once every other has
    passed, it says which and why, and exits 77, which CTest counts as
    skipped. A run with no test has checked nothing, and fails."""
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if not result.testsRun:
        sys.exit("no test ran: nothing was checked")
    if result.skipped:
        for case, reason in result.skipped:
            print(f"cannot run here: {case.id()}: {reason}")
        sys.exit(77)


if __name__ == "__main__":
    sys.exit("scriptcheck.py is a module of the tests of the scripts")

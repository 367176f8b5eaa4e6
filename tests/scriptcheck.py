"""What the tests of the scripts share: where the project, its scripts and
the built programs are, the one way they start a process (start, finish,
run), as a shell would start it, within one deadline, and stand-ins for
the programs. CTest gives the build's folders in the
environment: PROGRAMS_DIR (the built programs) and BUILD_DIR."""
import contextlib
import os
import pathlib
import random
import resource
import select
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCRIPTS = ROOT / "scripts"
BIN = pathlib.Path(os.environ.get("PROGRAMS_DIR", ROOT / "build/default/bin"))
BUILD = pathlib.Path(os.environ.get("BUILD_DIR", BIN.parent))
# The lint checks, configured alone, have no programs.
PROGRAMS = ((BUILD / "programs.txt").read_text().split()
            if (BUILD / "programs.txt").exists() else [])
CALCULATORS = ("tax-sentence", "tax-single", "tax-lines")


def answer_forms():
    """How each calculator answers an amount it taxes at 0 €, in its own
    words, as tests/answers.cpp holds them (the build's answer-forms writes
    them): {calculator: answer}, with the byte 1 where the amount is."""
    done = run([os.environ["ANSWER_FORMS"]], text=False)
    if done.returncode != 0:
        raise AssertionError(f"answer-forms failed: {done.stderr.decode(errors='replace')}")
    fields = done.stdout.decode().split("\0")[:-1]
    return dict(zip(fields[0::2], fields[1::2]))


def printf(text):
    """A shell's printf command that writes `text`, each byte 1 in it as the
    shell variable `amount`."""
    form = text.replace("\\", "\\\\").replace("%", "%%").replace("\n", "\\n")
    holes = form.count("\x01")
    return f"printf {shlex.quote(form.replace(chr(1), '%s'))}" + ' "$amount"' * holes


# Whatever a test waits for ends well within this; a hang fails the test.
DEADLINE = 120


@contextlib.contextmanager
def start(command, redirect="", env=None, limits=None, text=True, **options):
    """Starts `command` (a list) as a shell starts it: with the shell's
    `redirect` (">&-", "2>/dev/full"), the resource `limits`
    ({resource.RLIMIT_AS: n}), Ctrl-C's signal at its default, and the
    `options` of subprocess.Popen; output and error are captured unless a
    test gives them. Whatever ends the block, the process (its group, where
    it has one of its own) is ended and waited for."""
    def prepared():
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        for kind, value in (limits or {}).items():
            resource.setrlimit(kind, (value, value))

    shell = ["/bin/sh", "-c", f'exec "$@" {redirect}', "sh", *map(str, command)]
    for stream in ("stdout", "stderr"):
        options.setdefault(stream, subprocess.PIPE)
    process = subprocess.Popen(shell, env=env, text=text, preexec_fn=prepared, **options)
    try:
        yield process
    finally:
        if process.poll() is None:
            try:
                if options.get("start_new_session"):
                    os.killpg(process.pid, signal.SIGKILL)
                else:
                    process.kill()
            except OSError:
                pass
        # Closes its pipes, and waits.
        with process:
            pass


def finish(process, input=None):
    """What the started `process` wrote, once it has ended, as a
    CompletedProcess; one that has not ended within DEADLINE seconds fails
    the test, named."""
    try:
        out, err = process.communicate(input, timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{' '.join(map(str, process.args[4:]))} did not end within "
                             f"{DEADLINE} s") from None
    return subprocess.CompletedProcess(process.args[4:], process.returncode, out, err)


def first_line(stream):
    """The first line the started process writes to `stream`, a pipe, or
    nothing where none comes within DEADLINE seconds."""
    ready, _, _ = select.select([stream], [], [], DEADLINE)
    return stream.readline() if ready else stream.read(0)


def run(command, input=None, **options):
    """Runs `command` as start() does, with `input` on its standard input,
    and returns what finish() does."""
    if input is not None:
        options["stdin"] = subprocess.PIPE
    with start(command, **options) as process:
        return finish(process, input)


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
    return run(["pgrep", "-fx", pattern]).returncode == 0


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

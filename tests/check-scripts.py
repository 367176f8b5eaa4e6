#!/usr/bin/env python3
"""The scripts, on a copy of them in a tree of the test's own, with
stand-ins for the programs: a document's block is made, checked, and each
wrong marker fails, naming its file and line; programs not built are named
with the command that builds them; a sweep shows its progress on a
terminal alone; and --plot draws."""
import os
import pathlib
import pty
import shutil
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Stand-ins for the programs, which answer at once: a calculator that
# answers its input as gross, no tax and net, and a loop that writes a
# line. A program that reads fails when its input cannot be read, as the
# programs do.
CALCULATOR = """#!/bin/sh
echo 'Betrag:'
read -r amount || exit 1
printf 'Brutto=%s\\nSteuerbetrag=0\\nNetto=%s\\n' "$amount" "$amount"
"""
LOOP = "#!/bin/sh\necho 'Hello Loop!'\n"
PROGRAMS = {"tax-sentence": CALCULATOR, "tax-single": CALCULATOR, "tax-lines": CALCULATOR,
            "group-prompt": CALCULATOR, "count-by-ten": LOOP, "hello-loops": LOOP,
            "nested-break": LOOP}

GOOD = """# A guide

<!-- make: session hello-loops -->
```text
$ hello-loops
Hello Loop!
```
<!-- end -->
"""

# Each fault planted in GOOD: the document, and the start of the one line
# the tool fails with.
PLANTED = [
    ("blank line after marker", GOOD.replace("-->\n```text", "-->\n\n```text"),
     "docs: README.md:3: a blank line follows this marker"),
    ("unknown program", GOOD.replace("session hello-loops", "session hello-loop"),
     "docs: README.md:3: 'hello-loop' is no program"),
    ("unknown kind", GOOD.replace("session hello-loops", "screen hello-loops"),
     "docs: README.md:3: an unknown kind of block 'screen'"),
    ("unknown marker", GOOD.replace("make:", "made:"),
     "docs: README.md:3: an unknown marker made:"),
    ("marker inside a sentence", GOOD.replace("<!-- make", "Its session: <!-- make"),
     "docs: README.md:3: not a marker"),
    ("end deleted", GOOD.replace("<!-- end -->\n", ""),
     "docs: README.md:3: the block after this marker has no end marker"),
    ("end alone", GOOD + "<!-- end -->\n", "docs: README.md:9: an end marker with no marker"),
    ("no block", GOOD.replace(GOOD[GOOD.index("```text"):GOOD.index("<!-- end")], ""),
     "docs: README.md:3: no block follows this marker"),
    ("block edited by hand", GOOD.replace("Hello Loop!", "Hello Loops!"),
     "docs: 1 block (README.md:3) differs"),
]


class Scripts(unittest.TestCase):
    def setUp(self):
        self.tree = pathlib.Path(tempfile.mkdtemp(prefix="check-scripts ü "))
        self.addCleanup(shutil.rmtree, self.tree)
        shutil.copytree(ROOT / "scripts", self.tree / "scripts")
        self.bin = self.tree / "build/default/bin"
        self.bin.mkdir(parents=True)
        for name, text in PROGRAMS.items():
            (self.bin / name).write_text(text)
            (self.bin / name).chmod(0o755)

    def run_in_tree(self, *command, stderr=subprocess.PIPE):
        return subprocess.run(command, cwd=self.tree, stdout=subprocess.PIPE, stderr=stderr,
                              text=True, timeout=120)

    def test_planted_faults_fail_naming_their_line(self):
        for name, text, said in PLANTED:
            with self.subTest(fault=name):
                (self.tree / "README.md").write_text(text)
                done = self.run_in_tree("scripts/docs", "--check", "--program", "hello-loops")
                self.assertEqual(1, done.returncode, done.stdout + done.stderr)
                self.assertTrue(done.stderr.startswith(said),
                                f"wanted a line that starts {said!r}, got {done.stderr!r}")
                self.assertEqual(1, done.stderr.count("\n"), done.stderr)

    def test_update_makes_the_block_from_the_tests_programs(self):
        # Older programs where the README's first command puts them are not
        # the ones the tests built, and are never read.
        stale = self.tree / "build/programs/bin"
        stale.mkdir(parents=True)
        for name in PROGRAMS:
            (stale / name).write_text("#!/bin/sh\necho stale\n")
            (stale / name).chmod(0o755)
        readme = self.tree / "README.md"
        readme.write_text(GOOD.replace("Hello Loop!", "old"))
        done = self.run_in_tree("scripts/docs", "--update")
        self.assertEqual(0, done.returncode, done.stderr)
        self.assertEqual("docs: ran the programs in build/default/bin; wrote README.md\n",
                         done.stdout)
        self.assertEqual(GOOD, readme.read_text())
        done = self.run_in_tree("scripts/docs", "--check")
        self.assertEqual((0, ""), (done.returncode, done.stdout + done.stderr))

    def test_a_changed_program_fails_its_own_check_alone(self):
        (self.tree / "README.md").write_text(
            "<!-- make: taxes 30000 -->\n<!-- end -->\n")
        self.assertEqual(0, self.run_in_tree("scripts/docs", "--update").returncode)
        (self.bin / "tax-lines").write_text(CALCULATOR.replace("Steuerbetrag=0", "Steuer=7"))
        for program, status in [("tax-lines", 1), ("tax-single", 0), ("tax-sentence", 0)]:
            with self.subTest(program=program):
                done = self.run_in_tree("scripts/docs", "--check", "--program", program)
                self.assertEqual(status, done.returncode, done.stdout + done.stderr)
        done = self.run_in_tree("scripts/docs", "--check", "--program", "tax-lines")
        self.assertIn("+| `30000` | 0            | 0          | 7         | 5275 |",
                      done.stdout)
        self.assertIn("First run the whole suite", done.stderr)
        self.assertTrue(done.stderr.rstrip().endswith(
            "run scripts/docs --update --program tax-lines"), done.stderr)

    def test_programs_not_built(self):
        empty = self.tree / "empty"
        empty.mkdir()
        for script in ("docs", "sweep"):
            with self.subTest(script=script):
                operands = ["55900", "56100"] if script == "sweep" else []
                done = self.run_in_tree(f"scripts/{script}", *operands, empty)
                self.assertEqual(1, done.returncode, done.stderr)
                self.assertRegex(done.stderr, rf"^{script}: {empty} does not hold the built "
                                 r"tax-sentence, .*; from the project's root, build them "
                                 r"with: cmake --workflow --preset default\n$")

    def test_progress_on_a_terminal_alone(self):
        command = ["scripts/sweep", "0", "299", "--program", "tax-single"]
        with tempfile.TemporaryFile() as errors:
            done = self.run_in_tree(*command[:2], "199", *command[3:], stderr=errors)
            errors.seek(0)
            self.assertEqual((0, b""), (done.returncode, errors.read()))
        self.assertTrue(done.stdout.startswith("Whole-euro amounts from 0 to 199 €"))
        screen, theirs = pty.openpty()
        child = subprocess.Popen(command, cwd=self.tree, stdout=subprocess.DEVNULL,
                                 stderr=theirs)
        os.close(theirs)
        shown = b""
        try:
            while data := os.read(screen, 4096):
                shown += data
        except OSError:  # EIO: the sweep has ended, closing its side
            pass
        finally:
            os.close(screen)
            self.assertEqual(0, child.wait(60))
        # A chunk of 100 amounts at a time: the line is written anew three
        # times, then cleared.
        self.assertEqual(3, shown.count(b" of 300 amounts, about "), shown)

    @unittest.skipUnless(shutil.which("gnuplot"), "gnuplot is not installed")
    def test_plot(self):
        picture = self.tree / "misses ü.svg"
        done = self.run_in_tree("scripts/sweep", "9990", "10000", "--plot", picture)
        self.assertEqual(0, done.returncode, done.stderr)
        self.assertIn("Whole-euro amounts from 9990 to 10000 €", done.stdout)
        self.assertIn("<svg", picture.read_text())


if __name__ == "__main__":
    unittest.main()

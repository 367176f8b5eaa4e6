#!/usr/bin/env python3
"""The scripts, on a copy of them in a tree of the test's own, with
stand-ins for the programs: a document's block is made, checked, and each
wrong marker or block fails, naming its file and line, and --update writes
over no line it did not make; programs not built are named
with the command that builds them; a sweep shows its progress on a
terminal alone; and --plot draws."""
import os
import pathlib
import pty
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Stand-ins for the programs, which answer at once: a calculator that
# answers its input as gross, no tax and net, and a loop that writes a
# line. A program that reads fails when its input cannot be read, as the
# programs do.
CALCULATOR = """#!/bin/sh
printf '%s' '{}'
read -r amount || exit 1
printf 'Brutto=%s\\nSteuerbetrag=0\\nNetto=%s\\n' "$amount" "$amount"
"""
LOOP = "#!/bin/sh\necho 'Hello Loop!'\n"
PROGRAMS = {name: CALCULATOR.format(program.prompt) if program.prompt else LOOP
            for name, program in harness.PROGRAMS.items()}

GOOD = """# A guide

<!-- make: session hello-loops -->
```text
$ hello-loops
Hello Loop!
```
<!-- end -->

Its answer, and no more.
"""
PAGE = """.Sh EXAMPLES
.\\" make: session hello-loops
.Bd -literal -offset indent
$ hello-loops
Hello Loop!
.Ed
.\\" end
"""
PARAGRAPH_INSIDE = GOOD.replace("<!-- end -->\n\n", "\n").replace("no more.\n",
                                                                   "no more.\n<!-- end -->\n")

# Each fault planted in GOOD (or, after "man/", in PAGE): the document, and
# the start of the one line the tool fails with.
PLANTED = [
    ("blank line after marker", GOOD.replace("-->\n```text", "-->\n\n```text"),
     "docs: README.md:3: a blank line follows this marker"),
    ("unknown program", GOOD.replace("session hello-loops", "session hello-loop"),
     "docs: README.md:3: 'hello-loop' is no program"),
    ("unknown kind", GOOD.replace("session hello-loops", "screen hello-loops"),
     "docs: README.md:3: an unknown kind of block 'screen'"),
    # A comment that is no marker is text; its end marker then has none.
    ("unknown marker", GOOD.replace("make:", "made:"),
     "docs: README.md:8: an end marker with no marker before it"),
    ("kind given too many words", GOOD.replace("session hello-loops", "sample 0 200"),
     "docs: README.md:3: sample takes no words: too many positional arguments"),
    ("marker inside a sentence", GOOD.replace("<!-- make", "Its session: <!-- make"),
     "docs: README.md:3: not a marker"),
    ("end deleted", GOOD.replace("<!-- end -->\n", ""),
     "docs: README.md:3: the block after this marker has no end marker"),
    ("end alone", GOOD + "<!-- end -->\n", "docs: README.md:11: an end marker with no marker"),
    ("no block", GOOD.replace(GOOD[GOOD.index("```text"):GOOD.index("<!-- end")], ""),
     "docs: README.md:3: no block follows this marker"),
    ("block edited by hand", GOOD.replace("Hello Loop!", "Hello Loops!"),
     "docs: 1 block (README.md:3) differs"),
    # A code block of the text left open hides the markers after it.
    ("fence left open", GOOD.replace("# A guide\n", "# A guide\n\n```sh\nmake\n"),
     "docs: README.md:3: the code block that opens here holds the marker of line 6"),
    ("fence never closed", GOOD + "\n```sh\nmake\n",
     "docs: README.md:12: the code block that opens here never closes"),
    ("end below the next paragraph", PARAGRAPH_INSIDE,
     "docs: README.md:8: this line stands between the markers of line 3"),
    ("table with a line of text", "<!-- make: readings tax-lines 1 -->\n| typed |\nText.\n"
     "<!-- end -->\n", "docs: README.md:3: this line stands between the markers of line 1"),
    ("page's marker joined to a line", "man/" + PAGE.replace(
        '.Sh EXAMPLES\n.\\" make', '.Sh EXAMPLES\nIt shows: .\\" make'),
     "docs: man/hello-loops.1:2: not a marker"),
    ("page's display with a line after it", "man/" + PAGE.replace(".Ed\n", ".Ed\nText.\n"),
     "docs: man/hello-loops.1:7: this line stands between the markers of line 2"),
]


class Scripts(unittest.TestCase):
    def setUp(self):
        self.tree = pathlib.Path(tempfile.mkdtemp(prefix="check-scripts ü "))
        self.addCleanup(shutil.rmtree, self.tree)
        (self.tree / "man").mkdir()
        self.bin = self.tree / "build/default/bin"
        self.bin.mkdir(parents=True)
        for name, text in PROGRAMS.items():
            (self.bin / name).write_text(text)
            (self.bin / name).chmod(0o755)

    def run_in_tree(self, script, *words):
        """A script run on the tree as a shell runs it from the tree's root:
        its exit status, and what it wrote."""
        return subprocess.run([sys.executable, ROOT / "scripts" / script, *map(str, words)],
                              cwd=self.tree, capture_output=True, text=True, timeout=60)

    def test_planted_faults_fail_naming_their_line(self):
        # Each fault in a document of its own, the pages' in two pages: one
        # run tells each document's fault on a line of its own, and exits 1.
        pages = iter(["hello-loops", "count-by-ten"])
        wanted = []
        for number, (name, text, said) in enumerate(PLANTED):
            if name == "block edited by hand":
                continue
            if text.startswith("man/"):
                page = next(pages)
                document = f"man/{page}.1"
                text, said = (text[4:].replace("hello-loops", page),
                              said.replace("man/hello-loops.1", document))
            else:
                document = f"fault {number:02}.md"
                said = said.replace("README.md", document)
            (self.tree / document).write_text(text)
            wanted.append((document, said))
        done = self.run_in_tree("docs", "--check")
        self.assertEqual(1, done.returncode, done.stdout + done.stderr)
        told = done.stderr.splitlines()
        self.assertEqual(len(wanted), len(told), done.stderr)
        for document, said in wanted:
            self.assertEqual(1, sum(line.startswith(said) for line in told),
                             f"{document}: wanted a line that starts {said!r}, got:\n{done.stderr}")

    def test_a_block_edited_by_hand_is_shown(self):
        name, text, said = next(fault for fault in PLANTED if fault[0] == "block edited by hand")
        (self.tree / "README.md").write_text(text)
        done = self.run_in_tree("docs", "--check")
        self.assertEqual(1, done.returncode, done.stdout + done.stderr)
        self.assertIn("-Hello Loops!\n+Hello Loop!\n", done.stdout)
        self.assertTrue(done.stderr.startswith(said), done.stderr)
        self.assertEqual(1, done.stderr.count("\n"), done.stderr)

    def test_update_writes_over_no_line_it_did_not_make(self):
        readme = self.tree / "README.md"
        readme.write_text(PARAGRAPH_INSIDE.replace("Hello Loop!", "old"))
        done = self.run_in_tree("docs", "--update")
        self.assertEqual(1, done.returncode, done.stderr)
        self.assertIn("README.md:8: this line stands between the markers", done.stderr)
        self.assertEqual(PARAGRAPH_INSIDE.replace("Hello Loop!", "old"), readme.read_text())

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
        (self.tree / "man/hello-loops.1").write_text(PAGE)
        done = self.run_in_tree("docs", "--update")
        self.assertEqual(0, done.returncode, done.stderr)
        self.assertEqual("docs: ran the programs in build/default/bin; wrote README.md\n",
                         done.stdout)
        self.assertEqual(GOOD, readme.read_text())
        done = self.run_in_tree("docs", "--check")
        self.assertEqual((0, ""), (done.returncode, done.stdout + done.stderr))

    def test_a_changed_program_fails_naming_the_command_that_mends(self):
        (self.tree / "README.md").write_text(
            "<!-- make: taxes 30000 -->\n<!-- end -->\n")
        self.assertEqual(0, self.run_in_tree("docs", "--update").returncode)
        (self.bin / "tax-lines").write_text(PROGRAMS["tax-lines"].replace("Steuerbetrag=0", "Steuer=7"))
        done = self.run_in_tree("docs", "--check")
        self.assertEqual(1, done.returncode, done.stdout + done.stderr)
        self.assertIn("+| `30000` | 0            | 0          | 7         | 5275 |",
                      done.stdout)
        self.assertIn("First run the whole suite", done.stderr)
        self.assertTrue(done.stderr.rstrip().endswith("run scripts/docs --update"), done.stderr)

    def test_the_law_beside_the_calculators(self):
        # The law's column against the tariff's integer form, in units of a
        # ten-thousandth of a cent: each zone at its limits, where a
        # coefficient's last digit shows (980.14 at 11458, 12277 and 13260),
        # and where the exact tax is a whole number (59945).
        def law(x):
            if x <= 9168:
                return 0
            if x <= 14254:
                d = x - 9168
                return (98014 * d * d + 1400_000000 * d) // 10**10
            if x <= 55960:
                e = x - 14254
                return (21616 * e * e + 2397_000000 * e + 96558_00000000) // 10**10
            if x <= 265326:
                return (42 * x - 878090) // 100
            return (45 * x - 1674068) // 100

        amounts = [9168, 9169, 11458, 12277, 13260, 14254, 14255, 30000, 55960, 55961, 59945,
                   265326, 265327, 4772223085]
        (self.tree / "README.md").write_text(
            f"<!-- make: taxes tax-lines {' '.join(map(str, amounts))} -->\n<!-- end -->\n")
        self.assertEqual(0, self.run_in_tree("docs", "--update").returncode)
        table = (self.tree / "README.md").read_text().splitlines()[3:-1]
        self.assertEqual([(str(x), str(law(x))) for x in amounts],
                         [(cells[1].strip(" `"), cells[3].strip()) for cells in
                          (line.split("|") for line in table)])

    def test_update_writes_nothing_before_every_block_is_made(self):
        # A program that fails for the second document leaves the first as
        # it was.
        (self.tree / "A.md").write_text(GOOD.replace("Hello Loop!", "old"))
        (self.tree / "README.md").write_text("<!-- make: session tax-lines 1 -->\n<!-- end -->\n")
        (self.bin / "tax-lines").write_text("#!/bin/sh\nexit 3\n")
        done = self.run_in_tree("docs", "--update")
        self.assertEqual((1, 'docs: README.md:1: tax-lines ended with exit status 3 after "1"\n'),
                         (done.returncode, done.stderr))
        self.assertEqual(GOOD.replace("Hello Loop!", "old"), (self.tree / "A.md").read_text())

    def test_text_is_read_as_it_is(self):
        # A comment that is no marker is text, and the line endings stay:
        # the one wrong line is the one line written.
        readme = self.tree / "README.md"
        text = GOOD.replace("Its answer", "<!-- a note -->\nIts answer").replace("\n", "\r\n")
        readme.write_bytes(text.replace("Hello Loop!", "old").encode())
        done = self.run_in_tree("docs", "--update")
        self.assertEqual(0, done.returncode, done.stderr)
        self.assertEqual(text.encode(), readme.read_bytes())
        # A byte that is no UTF-8 is named by its file and line.
        readme.write_bytes(GOOD.encode().replace(b"no more", b"no m\xf6re"))
        done = self.run_in_tree("docs", "--check")
        self.assertEqual((1, "docs: README.md:10: a byte that is no UTF-8 (0xf6)\n"),
                         (done.returncode, done.stderr))

    def test_plot_checks_where_it_writes_before_it_sweeps(self):
        # A sweep this long would take days.
        for given, said in [(self.tree / "none/x.svg", f"--plot {self.tree}/none/x.svg: cannot "
                             f"write into {self.tree}/none: no such folder"),
                            ("", "--plot takes the name of a file: ''")]:
            with self.subTest(plot=given):
                done = self.run_in_tree("sweep", "0", "100000000", "--plot", given)
                self.assertEqual((1, f"sweep: {said}\n"), (done.returncode, done.stderr))

    def test_programs_not_built(self):
        (self.tree / "README.md").write_text(GOOD)
        empty = self.tree / "empty"
        empty.mkdir()
        for script in ("docs", "sweep"):
            with self.subTest(script=script):
                operands = ["55900", "56100"] if script == "sweep" else []
                done = self.run_in_tree(script, *operands, empty)
                self.assertEqual(1, done.returncode, done.stderr)
                self.assertRegex(done.stderr, rf"^{script}: {empty} does not hold the built "
                                 r"tax-sentence, .*; from the project's root, build them "
                                 r"with: cmake --workflow --preset default\n$")

    def test_progress_on_a_terminal_alone(self):
        # A chunk of 25 amounts at a time: on a terminal the line is written
        # anew twice, then cleared; elsewhere, after the one chunk, never.
        done = self.run_in_tree("sweep", "0", "0", "--program", "tax-single")
        self.assertEqual((0, ""), (done.returncode, done.stderr))
        self.assertTrue(done.stdout.startswith("Whole-euro amounts from 0 to 0 €"))
        command = [sys.executable, ROOT / "scripts/sweep", "0", "25", "--program", "tax-single"]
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
        self.assertEqual(2, shown.count(b" of 26 amounts, about "), shown)

    def test_plot(self):
        if not shutil.which("gnuplot"):
            if harness.ALL_CHECKS:
                self.fail("gnuplot is not installed")
            self.skipTest("gnuplot is not installed")
        picture = self.tree / "misses ü.svg"
        done = self.run_in_tree("sweep", "9990", "10000", "--plot", picture)
        self.assertEqual(0, done.returncode, done.stderr)
        self.assertIn("Whole-euro amounts from 9990 to 10000 €", done.stdout)
        self.assertIn("<svg", picture.read_text())


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""A stale table in CALCULATORS.md, or a stale session in a page, fails its
check, which names the command that mends it; that command, run as it
stands from the project's root, rewrites what the script owns and nothing
else. Each runs on a copy of the project's scripts and documents. And a
short sweep draws its picture."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BIN = os.environ.get("PROGRAMS_DIR", str(ROOT / "build/default/bin"))


class Mending(unittest.TestCase):
    def setUp(self):
        self.tree = pathlib.Path(tempfile.mkdtemp(prefix="scripts-test ü "))
        self.addCleanup(shutil.rmtree, self.tree)
        shutil.copytree(ROOT / "scripts", self.tree / "scripts")

    def run_in_tree(self, *command):
        return subprocess.run(command, cwd=self.tree, capture_output=True, text=True, timeout=120)

    def mend(self, check):
        """Runs `check`; where it fails, the one line it says names the
        command that mends what it found, which is then run as it stands."""
        failed = self.run_in_tree(*check)
        if failed.returncode == 0:
            return None
        self.assertEqual(1, failed.returncode, failed.stderr)
        self.assertEqual(1, failed.stderr.count("\n"), failed.stderr)
        command = failed.stderr.split("run ", 1)[1].strip()
        mended = self.run_in_tree("/bin/sh", "-c", command)
        self.assertEqual(0, mended.returncode, f"{command}:\n{mended.stderr}")
        self.assertEqual(0, self.run_in_tree(*check).returncode, command)
        return command

    def assertMended(self, document, stale, check):
        """Once the copy says what the programs print, `stale(text)` in
        `document` fails `check`, and the command it names gives the
        document back as it was."""
        self.mend(check)
        fresh = document.read_text()
        document.write_text(stale(fresh))
        self.assertIsNotNone(self.mend(check), "the stale document passes its check")
        self.assertEqual(fresh, document.read_text())
        return fresh

    def test_table(self):
        guide = self.tree / "CALCULATORS.md"
        shutil.copy(ROOT / "CALCULATORS.md", guide)
        text = guide.read_text()
        # A reader's note that names the markers stays as it is.
        note = "\nA note on <!-- calculators:begin --> and its end.\n"
        guide.write_text(text + note)
        fresh = self.assertMended(guide, lambda text: text.replace("| `9168` |", "| `9168` | x |"),
                                  ["scripts/compare-calculators", "--check", "--program",
                                   "tax-lines", BIN])
        self.assertTrue(fresh.endswith(note))

    def test_page(self):
        shutil.copytree(ROOT / "man", self.tree / "man")
        page = self.tree / "man/hello-loops.1"
        self.assertMended(page, lambda text: text.replace("Hello Loop!\n.Ed", "Hello Loops!\n.Ed"),
                          ["scripts/man-examples", "--check", "--program", "hello-loops", BIN])
        for other in (ROOT / "man").glob("*.1"):
            if other.name != page.name:
                self.assertEqual(other.read_text(), (self.tree / "man" / other.name).read_text())

    def test_programs_not_built(self):
        done = self.run_in_tree("scripts/compare-calculators", "--check", self.tree)
        self.assertEqual(1, done.returncode, done.stderr)
        self.assertEqual(f"compare-calculators: {self.tree} does not hold the built tax-sentence, "
                         "tax-single, tax-lines; from the project's root, build them with: "
                         "cmake --workflow --preset programs\n", done.stderr)

    @unittest.skipUnless(shutil.which("gnuplot"), "gnuplot is not installed")
    def test_plot(self):
        picture = self.tree / "misses ü.svg"
        done = self.run_in_tree("scripts/compare-calculators", "--sweep", "55990", "56000",
                                "--plot", picture, BIN)
        self.assertEqual(0, done.returncode, done.stderr)
        self.assertIn("tax-sentence: answers 11 amounts; its tax is off at 1 of them", done.stdout)
        self.assertIn("<svg", picture.read_text())


if __name__ == "__main__":
    unittest.main()

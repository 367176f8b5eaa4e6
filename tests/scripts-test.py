#!/usr/bin/env python3
"""A script whose programs are not built says how to build them, in one
line; and a short sweep draws its picture. Each runs on a copy of the
project's scripts."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BIN = os.environ.get("PROGRAMS_DIR", str(ROOT / "build/default/bin"))


class Scripts(unittest.TestCase):
    def setUp(self):
        self.tree = pathlib.Path(tempfile.mkdtemp(prefix="scripts-test ü "))
        self.addCleanup(shutil.rmtree, self.tree)
        shutil.copytree(ROOT / "scripts", self.tree / "scripts")

    def run_in_tree(self, *command):
        return subprocess.run(command, cwd=self.tree, capture_output=True, text=True, timeout=120)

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
        self.assertIn("Whole-euro amounts from 55990 to 56000 €", done.stdout)
        self.assertIn("<svg", picture.read_text())


if __name__ == "__main__":
    unittest.main()

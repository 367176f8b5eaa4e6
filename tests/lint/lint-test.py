#!/usr/bin/env python3
"""lint.sh, tried on the files of fixtures/, each wrong in one way: every
kind of lint fails on its wrong file, naming what is wrong, and passes its
clean one. CTest gives the linters' paths: CLANG_FORMAT, SHELLCHECK and
PYFLAKES."""
import os
import pathlib
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent))
from scriptcheck import main, run  # noqa: E402

LINT = HERE / "lint.sh"


def lint(*arguments):
    return run([LINT, *arguments])


class Checkers(unittest.TestCase):
    def test_each_wrong_file_fails_and_says_why(self):
        for kind, tool, fixture, said in (
                ("shell", "SHELLCHECK", "unquoted.sh", "SC2086"),
                ("shell", "SHELLCHECK", "bare-test.sh", "stops nothing under set -e"),
                ("format", "CLANG_FORMAT", "misformatted.cpp", "-Wclang-format-violations"),
                ("python", "PYFLAKES", "unused-import.py", "'os' imported but unused")):
            with self.subTest(fixture=fixture):
                done = lint(kind, os.environ[tool], HERE / "fixtures" / fixture)
                self.assertEqual(1, done.returncode, done.stdout + done.stderr)
                self.assertIn(said, done.stdout + done.stderr)

    def test_each_clean_file_passes(self):
        for kind, tool, fixture in (("shell", "SHELLCHECK", "clean.sh"),
                                    ("format", "CLANG_FORMAT", "formatted.cpp"),
                                    ("python", "PYFLAKES", "clean.py")):
            with self.subTest(fixture=fixture):
                done = lint(kind, os.environ[tool], HERE / "fixtures" / fixture)
                self.assertEqual(0, done.returncode, done.stdout + done.stderr)

    def test_usage_error_is_one_line_and_status_2(self):
        for arguments in ([], ["shell"], ["spelling", "aspell"]):
            with self.subTest(arguments=arguments):
                done = lint(*arguments)
                self.assertEqual(2, done.returncode)
                self.assertEqual("usage: lint.sh format | shell | python TOOL [FILE...]\n",
                                 done.stderr)


if __name__ == "__main__":
    main()

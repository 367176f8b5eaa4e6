#!/usr/bin/env python3
"""Where the tests' own environment fails, a test names that cause alone,
not a fault of the program or page it checks. CTest gives PROGRAM_TESTS
(the test program that runs the programs) and MAN_RENDER (tests/man-render.sh)."""
import os
import pathlib
import resource
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
import scriptcheck  # noqa: E402
from scriptcheck import ROOT, run  # noqa: E402


class TestProgramWithoutDescriptors(unittest.TestCase):
    def test_names_the_cause_alone(self):
        done = run([os.environ["PROGRAM_TESTS"],
                    "--gtest_filter=EveryInteractiveProgram/LostAnswer.*/tax_sentence_pipe:"
                    "Zones/tax_sentence.*/zone1_one_cent"],
                   limits={resource.RLIMIT_NOFILE: 10})
        said = done.stdout + done.stderr
        self.assertNotEqual(0, done.returncode, said)
        # Too many open files, as the GNU and Apple libraries word it; musl's
        # words are its own.
        self.assertRegex(said, "(cannot start|cannot make|cannot create).*"
                         "(Too many open files|No file descriptors available)", said)
        for fault in ("were not taken", "the output differs", "exit status", "wait status",
                      "the prompt differs", "answer after the prompt"):
            self.assertNotIn(fault, said)


class TestProgramWithoutStandardDescriptors(unittest.TestCase):
    def test_names_why_a_program_cannot_start(self):
        for closed in ("<&- >&- 2>&-", "<&- 2>&-"):
            with self.subTest(closed=closed), tempfile.TemporaryDirectory() as folder:
                # Its standard output closed too, the test program reports in
                # a file.
                report = pathlib.Path(folder, "report.xml")
                done = run([os.environ["PROGRAM_TESTS"], "--gtest_filter=ChildThatCannotStart.*",
                            f"--gtest_output=xml:{report}"], redirect=closed)
                said = report.read_text() if report.exists() else "no report"
                self.assertEqual(0, done.returncode,
                                 f"started with {closed}, the test program did not name why a "
                                 f"program could not start; its report:\n{said}")


class ManRenderWithoutPath(scriptcheck.Scratch):
    def test_names_the_tool(self):
        # A renderer that fails, as groff does where PATH is unset and it
        # cannot find troff: the failure is the tool's, and says so.
        tool = scriptcheck.executable(
            self.scratch / "groff", "#!/bin/sh\necho 'troff: not found' >&2\nexit 1\n")
        done = run(["env", "-u", "PATH", "/bin/bash", os.environ["MAN_RENDER"], "1.0", "groff",
                    tool, "tax-single.1"], cwd=ROOT / "man")
        self.assertEqual(1, done.returncode, done.stderr)
        self.assertIn("the tool groff -mandoc -Tutf8 -ww exited with status 1, with PATH unset: "
                      "troff: not found", done.stderr)


if __name__ == "__main__":
    scriptcheck.main()

#!/usr/bin/env python3
"""CI's own helpers: .ci/skipped lets a stage skip only what .ci/cannot-run
allows it, and fails on an entry that allows no skip the stage made."""
import pathlib
import shutil
import sys

sys.dont_write_bytecode = True
from scriptcheck import ROOT, Scratch, main, run  # noqa: E402

LISTED = "test listed.case the tool is missing here"


def report(*cases):
    """A report as CTest writes it, each case (name, what it said) skipped."""
    rows = "".join(f'<testcase name="{name}" classname="{name}" status="notrun">'
                   f'<skipped message="skipped"/><system-out>{said}</system-out></testcase>'
                   for name, said in cases)
    return f'<?xml version="1.0"?><testsuite tests="{len(cases)}">{rows}</testsuite>\n'


def row_line(case):
    """The line of this file where the row named `case` is written."""
    text = pathlib.Path(__file__).read_text().split("\n")
    return next(number for number, line in enumerate(text, start=1)
                if line.lstrip().startswith(f'("{case}",'))


class Skipped(Scratch):
    def skipped(self, listed, reported):
        """.ci/skipped for the stage `test`, with the list `listed` and a
        report that says `reported`, run from a copy of the tree."""
        shutil.rmtree(self.scratch / "tree", ignore_errors=True)
        tree = self.copy_tree()
        (tree / ".ci").mkdir()
        shutil.copy(ROOT / ".ci/skipped.py", tree / ".ci/skipped.py")
        (tree / ".ci/skipped").symlink_to("../scripts/launch")
        (tree / ".ci/cannot-run").write_bytes(listed)
        path = self.scratch / "junit.xml"
        path.write_text(reported)
        return run([tree / ".ci/skipped", "test", path])

    def test_each_skip_allowed_once_and_each_entry_used(self):
        listed = f"# a comment\n\n{LISTED}\nother stage * whatever\n".encode()
        said = "cannot run here: the tool is missing here, named"
        for case, lines, reported, status, err in (
            ("allowed", listed, report(("listed.case", said)), 0, None),
            ("none", b"", report(), 0, None),
            ("not listed", listed, report(("listed.case", said), ("other.case", said)), 1,
             "  other.case: cannot run here: the tool is missing here, named"),
            ("for another reason", listed, report(("listed.case", "cannot run here: no disk")),
             1, "  listed.case: cannot run here: no disk"),
            ("a stale entry", listed, report(), 1, f"cannot-run:3: {LISTED}"),
            ("a case without a name", listed, report(("", said)), 1,
             "a skipped test case without a name"),
            ("no report", listed, "not xml", 1, "cannot read the report"),
            ("a line of two fields", b"test pattern\n", report(), 2,
             "cannot-run:1: not STAGE PATTERN REASON: 'test pattern'"),
            ("not UTF-8", b"test * \xff\n", report(), 1, "cannot-run:1: not UTF-8 text"),
        ):
            with self.subTest(f"{pathlib.Path(__file__).name}:{row_line(case)}: {case}"):
                done = self.skipped(lines, reported)
                self.assertEqual(status, done.returncode, done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                if err is not None:
                    self.assertIn(err, done.stderr)
                    if status == 2 or "cannot read" in err or "without" in err or "UTF" in err:
                        self.assertEqual(1, done.stderr.count("\n"), done.stderr)


if __name__ == "__main__":
    main()

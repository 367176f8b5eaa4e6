#!/usr/bin/env python3
"""The documents: the README reads in two minutes, and every relative link
of a document leads to a file, and to a heading where it names one."""
import re
import sys
import unittest

sys.dont_write_bytecode = True
from scriptcheck import ROOT, main  # noqa: E402

DOCUMENTS = ("README.md", "CALCULATORS.md", "PLATFORMS.md", "PACKAGING.md", "CONTRIBUTING.md")


def slug(heading):
    """A heading's anchor, as GitHub makes it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


class Readme(unittest.TestCase):
    def test_reads_in_two_minutes(self):
        words = len((ROOT / "README.md").read_text().split())
        self.assertLessEqual(words, 900, "the README's words: at most 900")


class Links(unittest.TestCase):
    def test_every_relative_link_leads_somewhere(self):
        for name in DOCUMENTS:
            document = ROOT / name
            for target in re.findall(r"\]\(([^)\s]+)\)", document.read_text()):
                if re.match(r"[a-z]+:", target):
                    continue
                with self.subTest(document=name, link=target):
                    path, _, anchor = target.partition("#")
                    linked = ROOT / path if path else document
                    self.assertTrue(linked.exists(), f"{name} links to {target}: no such file")
                    if anchor:
                        headings = re.findall(r"^#+ (.*)$", linked.read_text(), re.M)
                        self.assertIn(anchor, {slug(heading) for heading in headings},
                                      f"{name} links to {target}: no such heading")


if __name__ == "__main__":
    main()

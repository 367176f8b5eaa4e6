#!/usr/bin/env python3
"""Every relative link of a document leads to a file, and to a heading
where it names one."""
import pathlib
import re
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent

DOCUMENTS = ("README.md", "CALCULATORS.md", "PLATFORMS.md", "PACKAGING.md", "CONTRIBUTING.md")


def slug(heading):
    """A heading's anchor, as GitHub makes it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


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
    unittest.main()

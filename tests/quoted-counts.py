"""Each count of misses that a document quotes is the count in the sweep's
report in CALCULATORS.md, which the sweep itself wrote: a count changed in
one place and not the other fails here, naming both.

Usage: quoted-counts.py SOURCE_DIR
"""
import pathlib
import re
import sys

# Where a document quotes the report: the document, the words around the
# count (one group, the count; blanks match any run of blanks or one line
# break), and which count of the report it is.
QUOTES = (
    ("man/tax-sentence.1", r"except at (\d+) of the amounts from 0 to 200000 euros",
     ("tax-sentence", "off")),
    ("man/tax-lines.1", r"low at (\d+) of the whole-euro amounts from 0 to 200000 euros",
     ("tax-lines", "off")),
    ("man/tax-lines.1", r"Above, at (\d+) amounts", ("tax-lines", "zone 4")),
    ("man/tax-single.1", r"For every whole-euro amount from 0 to 200000 euros the tax is the law's",
     ("tax-single", "off")),
    ("CALCULATORS.md", r"drop the tax a whole euro at (\d+) amounts", ("tax-lines", "zone 2")),
    ("CALCULATORS.md", r"drops the tax at (\d+) of its 41706", ("tax-lines", "zone 3")),
)
REPORT_RANGE = "Whole-euro amounts from 0 to 200000 €"


def report_counts(guide):
    """The counts of the report: ("tax-lines", "off") and ("tax-lines",
    "zone 2") among them, 0 for a calculator that is never off."""
    text = guide.read_text()
    if REPORT_RANGE not in text:
        sys.exit(f"quoted-counts: {guide.name}'s report no longer sweeps 0 to 200000 €: "
                 "the quotes below name that range")
    counts = {}
    program = None
    for line in text[text.index(REPORT_RANGE):].split("```")[0].splitlines():
        heading = re.match(r"([a-z-]+): answers \d+ amounts?; its tax is off at (?:(\d+) of them|none)",
                           line)
        if heading:
            program = heading.group(1)
            counts[(program, "off")] = int(heading.group(2) or 0)
        elif program and line.strip().startswith("in zone"):
            for zone, count in re.findall(r"in zone (\d): (\d+)", line):
                counts[(program, f"zone {zone}")] = int(count)
    return counts


def main():
    root = pathlib.Path(sys.argv[1])
    counts = report_counts(root / "CALCULATORS.md")
    wrong = []
    for name, words, key in QUOTES:
        text = " ".join((root / name).read_text().split())
        found = re.search(words.replace(" ", r"\s+"), text)
        if not found:
            wrong.append(f"{name} no longer says {words!r}")
            continue
        quoted = int(found.group(1)) if found.groups() else 0
        if quoted != counts.get(key):
            wrong.append(f"{name} quotes {quoted} for {' '.join(key)}, "
                         f"where the report in CALCULATORS.md has {counts.get(key)}")
    if wrong:
        sys.exit("quoted-counts: " + "; ".join(wrong))


main()

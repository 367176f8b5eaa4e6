"""Runs the three calculators and sets what they answer beside the exact
income tax of 2019: a table of what each prints for a few typed amounts,
or a sweep over every whole-euro amount in a range.
"""
import argparse
import collections
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import time
from collections import Counter
from fractions import Fraction

import common
from common import (ROOT, DEFAULT_BIN_DIR, Failure, Parser, bin_dir, communicate, end_running,
                    err, mending, out, read_document, run as run_program, started, whole_file,
                    write_document)

PROGRAMS = ("tax-sentence", "tax-single", "tax-lines")
TYPED = ("9168", "10000", "14254", "30000", "55960", "55995", "265326", "-1", "nan", "abc")
BEGIN = "<!-- calculators:begin -->"
END = "<!-- calculators:end -->"
# The guide to the calculators, which holds the table between BEGIN and END.
GUIDE = ROOT / "CALCULATORS.md"
# An operand that is meant as a bound of the sweep, whole or not.
NUMBER = re.compile(r"[-+]?[0-9][0-9A-Za-z.+-]*")

# Each run is a new process: two at a time keep both cores busy.
WORKERS = 2
# A sweep goes in chunks of this many amounts, two at a time.
CHUNK = 100
# A sweep longer than this many amounts says how long it will take, once it
# has timed its first TIMED amounts.
SHORT_SWEEP = 5000
TIMED = 1000
# A plot sums a sweep's misses into at most this many bands, so that the
# picture stays small however long the sweep.
BANDS = 500
# gnuplot draws a plot in well under a second; this is for one that hangs.
PLOT_DEADLINE = 60


# The tariff of 2019 as the law writes it, in exact decimal arithmetic:
# upper limits of zones 1 to 4, in whole euros.
LIMITS = (9168, 14254, 55960, 265326)


def zone(euros):
    return 1 + sum(euros > limit for limit in LIMITS)


def exact_tax(amount):
    """The tax on an amount (a Fraction): the income is rounded down to whole
    euros, the zone's formula is applied without any rounding, and the tax
    is rounded down to whole euros."""
    x = amount.numerator // amount.denominator
    first, second = LIMITS[:2]
    number = zone(x)
    if number == 1:
        return 0
    if number == 2:
        y = Fraction(x - first, 10000)
        tax = (Fraction("980.14") * y + 1400) * y
    elif number == 3:
        z = Fraction(x - second, 10000)
        tax = (Fraction("216.16") * z + 2397) * z + Fraction("965.58")
    elif number == 4:
        tax = Fraction("0.42") * x - Fraction("8780.90")
    else:
        tax = Fraction("0.45") * x - Fraction("16740.68")
    return tax.numerator // tax.denominator


def run(program, typed):
    """What a program prints after its prompt line for the typed text."""
    text = run_program(program, typed=typed)
    prompt, newline, answer = text.partition("\n")
    if not newline:
        raise Failure(f"{os.path.basename(program)} wrote no newline after its prompt "
                      f"for {typed!r}: {text!r}")
    return answer


# The whole-euro tax in each calculator's answer, read by its words alone,
# whatever the blanks around them.
TAX_PATTERNS = (
    re.compile(r"muss\s+man\s*(\d+)\.00\s*€\s*versteuern"),
    re.compile(r"Ihr\s+Steuerbetrag\s*(?:ist|:)\s*(\d+)\s*€"),
    re.compile(r"Steuerbetrag\s*=\s*(\d+)\s*\n"),
)


def taxes(bin_dir, euros, programs):
    """Each calculator's tax on `euros`; None where it gives no answer. An
    answer in which no tax can be read is a failure, which names the
    pattern that could not read it."""
    found = []
    for index, (program, pattern) in enumerate(zip(PROGRAMS, TAX_PATTERNS)):
        if program in programs:
            answer = run(str(bin_dir / program), str(euros))
            match = pattern.search(answer)
            if not match and answer.strip():
                raise Failure(f"{program} answered {euros} with {answer!r}, in which "
                              f"TAX_PATTERNS[{index}] of scripts/compare_calculators.py finds no "
                              "tax: has its wording changed?")
            found.append(int(match.group(1)) if match else None)
    return found


def cell(answer):
    if not answer:
        return "(nothing)"
    return "`" + answer.replace("\n", "↵") + "`"


def table(bin_dir, programs=PROGRAMS):
    lines = [BEGIN,
             "| typed | " + " | ".join(f"`{program}`" for program in programs) + " | exact tax |",
             "|---" * (len(programs) + 2) + "|"]
    for typed in TYPED:
        answers = [cell(run(str(bin_dir / program), typed)) for program in programs]
        exact = str(exact_tax(Fraction(typed))) if re.fullmatch(r"-?\d+", typed) else "—"
        lines.append("| `" + typed + "` | " + " | ".join(answers) + " | " + exact + " |")
    lines.append(END)
    return "\n".join(lines) + "\n"


def emit(text):
    """Writes the report; a write that fails is a failure, named by its cause."""
    out.write(text)
    if out.error is not None:
        raise Failure(f"write error: {out.error}")


def allow_running():
    """Lets programs start again, once no thread that started one before
    end_running() is left."""
    with common.running_lock:
        common.closing = False


def table_lines(text):
    """The guide's lines, and the first and the last of its table: the line
    that is BEGIN, and the first line after it that is END. A marker is a
    line of its own; one that is missing, or twice, is a failure that names
    the line."""
    lines = text.split("\n")
    begins = [number for number, line in enumerate(lines) if line == BEGIN]
    if not begins:
        raise Failure(f"{GUIDE} has no line {BEGIN}")
    if len(begins) > 1:
        raise Failure(f"{GUIDE}:{begins[1] + 1}: a second line {BEGIN}")
    ends = [number for number, line in enumerate(lines) if line == END and number > begins[0]]
    if not ends:
        raise Failure(f"{GUIDE} has no line {END} after its line {BEGIN}, line {begins[0] + 1}")
    return lines, begins[0], ends[0]


def guide_table(text, programs=PROGRAMS):
    """The guide's table, with the columns of `programs` alone."""
    lines, begin, end = table_lines(text)
    table_text = "\n".join(lines[begin:end + 1]) + "\n"
    if programs == PROGRAMS:
        return table_text
    kept = [0] + [1 + PROGRAMS.index(program) for program in programs] + [len(PROGRAMS) + 1]
    lines = []
    for line in table_text.split("\n"):
        if line.startswith("|") and line.endswith("|"):
            cells = line[1:-1].split("|")
            line = "|" + "|".join(cells[i] for i in kept if i < len(cells)) + "|"
        lines.append(line)
    return "\n".join(lines)


def with_column(lines, begin, end, fresh, program):
    """The table's lines from `begin` to `end` with the column of `program`
    taken from `fresh`, a table of that column alone, and every other cell
    as it was. A table whose rows are not the script's is a failure."""
    old, new = lines[begin:end + 1], fresh.rstrip("\n").split("\n")
    column = 1 + PROGRAMS.index(program)
    merged = []
    for number, (mine, theirs) in enumerate(zip(old, new), start=begin + 1):
        if mine.startswith("|") and mine.endswith("|"):
            cells, given = mine[1:-1].split("|"), theirs[1:-1].split("|")
            if len(cells) != len(PROGRAMS) + 2 or cells[0] != given[0]:
                raise Failure(f"{GUIDE}:{number}: not the row of the table that the script "
                              "writes; write the whole table, without --program")
            cells[column] = given[1]
            mine = "|" + "|".join(cells) + "|"
        merged.append(mine)
    if len(old) != len(new):
        raise Failure(f"{GUIDE}:{begin + 1}: the table has {len(old)} lines, where the script "
                      f"writes {len(new)}; write the whole table, without --program")
    return merged


def sweep_chunk(bin_dir, first, last, programs):
    return [(euros, taxes(bin_dir, euros, programs)) for euros in range(first, last + 1)]


def chunks(bin_dir, first, last, programs):
    """Each chunk's results, in order. A few chunks at a time are handed to
    the workers, so that memory stays small however long the range; each
    worker is a thread that waits for the programs it starts."""
    pending = collections.deque()
    start = first
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        try:
            while pending or start <= last:
                while start <= last and len(pending) < 2 * WORKERS:
                    pending.append(pool.submit(sweep_chunk, bin_dir, start,
                                               min(start + CHUNK - 1, last), programs))
                    start += CHUNK
                yield pending.popleft().result()
        finally:
            # Whatever ends the sweep early, no worker starts another program
            # and none is left running; the pool then waits for its threads.
            for future in pending:
                future.cancel()
            end_running()
    # Every worker has ended: the plot may start gnuplot.
    allow_running()


def amounts(count):
    return "amount" if count == 1 else "amounts"


def duration(seconds):
    if seconds < 600:
        return f"{max(1, round(seconds))} s"
    return f"{round(seconds / 60)} min"


def band_width(count):
    """The narrowest of 1, 2, 5, 10, 20, 50 … euros that makes at most BANDS
    bands of count amounts."""
    width = 1
    while True:
        for step in (1, 2, 5):
            if step * width * BANDS >= count:
                return step * width
        width *= 10


def sweep(first, last, bin_dir, plot=None, programs=PROGRAMS):
    count = last - first + 1
    width = band_width(count)
    # For each calculator and band: how many of its amounts the calculator
    # misses, and by how many euros at most.
    missed = [Counter() for _ in programs]
    worst = [Counter() for _ in programs]
    differences = [Counter() for _ in programs]
    examples = [[] for _ in programs]
    zones = [Counter() for _ in programs]
    # The first few amounts without an answer, and how many there are.
    unanswered = [[] for _ in programs]
    unanswered_count = [0 for _ in programs]
    started = time.monotonic()
    done = 0
    # A long sweep says how long it will take once it has timed its first
    # amounts, run as the rest are: both workers busy, three runs an amount.
    estimated = count <= SHORT_SWEEP
    progress = os.isatty(err.descriptor)
    shown = False
    try:
        for results in chunks(bin_dir, first, last, programs):
            for euros, found in results:
                exact = exact_tax(Fraction(euros))
                for index, tax in enumerate(found):
                    if tax is None:
                        unanswered_count[index] += 1
                        if len(unanswered[index]) < 5:
                            unanswered[index].append(euros)
                    elif tax != exact:
                        band = (euros - first) // width
                        differences[index][tax - exact] += 1
                        missed[index][band] += 1
                        worst[index][band] = max(worst[index][band], abs(tax - exact))
                        zones[index][zone(euros)] += 1
                        if len(examples[index]) < 5:
                            examples[index].append(euros)
            done += len(results)
            elapsed = time.monotonic() - started
            if not estimated and done >= TIMED:
                estimated = True
                err.say(f"compare-calculators: {count} amounts, {len(programs) * count} runs of "
                        f"a calculator; about {duration(elapsed / done * count)} here, timed on "
                        f"the first {done}")
            if progress and estimated:
                left = elapsed / done * (count - done)
                err.write(f"\r{done} of {count} amounts, about {duration(left)} left ")
                shown = True
    finally:
        if shown:
            err.write("\n")
    lines = [f"Whole-euro amounts from {first} to {last} € ({count} {amounts(count)}), "
             "each calculator's tax against the exact tax:"]
    summaries = []
    # Amounts with no answer are counted apart: they are neither right nor
    # off.
    for index, program in enumerate(programs):
        differing = sum(differences[index].values())
        answered = count - unanswered_count[index]
        lines.append(f"{program}: answers {answered} {amounts(answered)}; its tax is off at "
                     + (f"{differing} of them" if differing else "none"))
        offs = ", ".join(f"{abs(difference)} € {'low' if difference < 0 else 'high'}: {n}"
                         for difference, n in sorted(differences[index].items()))
        summaries.append(f"{program}: off at {differing} of {answered} amounts ({offs})"
                         if differing else f"{program}: never off")
        if differing:
            lines.append("  " + offs)
            lines.append("  " + ", ".join(f"in zone {z}: {n}"
                                          for z, n in sorted(zones[index].items())))
            lines.append("  first at " + ", ".join(map(str, examples[index])))
        if unanswered_count[index]:
            missing = unanswered_count[index]
            lines.append(f"  no answer at {missing} {amounts(missing)} ("
                         + ", ".join(f"{euros} €" for euros in unanswered[index])
                         + (", …" if missing > 5 else "") + ")")
    # The report comes first: a plot that fails loses nothing of it.
    emit("\n".join(lines) + "\n")
    if plot:
        plot.draw(first, last, width, missed, worst, summaries)
    err.say(f"({time.monotonic() - started:.0f} s)")


class Plot:
    """An SVG picture of a sweep's misses, drawn by gnuplot from the script
    misses.gp beside this one into `aside`, the file that whole_file() has
    made to take the picture's name `name`. Whatever would stop the drawing
    (no gnuplot, a folder that cannot be written) is found when the Plot is
    made, before the sweep starts."""

    SCRIPT = pathlib.Path(__file__).resolve().parent / "misses.gp"

    def __init__(self, name, aside):
        self.name = pathlib.Path(name)
        self.temporary = aside
        self.gnuplot = shutil.which("gnuplot")
        if not self.gnuplot:
            raise Failure("--plot needs gnuplot, which is not installed "
                          "(on Debian: apt-get install gnuplot-nox)")

    def draw(self, first, last, width, missed, worst, summaries):
        def quoted(text):
            return "'" + str(text).replace("'", "''") + "'"

        # One block of rows for each calculator, two blank lines apart: the
        # middle of each band it misses in, how many amounts it misses there
        # and by how many euros at most.
        blocks = []
        for index in range(len(PROGRAMS)):
            rows = [f"{first + band * width + (width - 1) / 2} {n} {worst[index][band]}"
                    for band, n in sorted(missed[index].items())]
            blocks.append("\n".join(rows or [f"{first} NaN NaN"]))
        settings = {
            "output": quoted(self.temporary),
            # gnuplot takes letters, digits and _ alone in the name.
            "name": quoted(re.sub(r"[^A-Za-z0-9_]", "_", self.name.stem) or "_"),
            "first": first, "last": last, "width": width,
            "title": quoted(f"Whole-euro amounts each calculator misses the law's tax at, "
                            f"{first} to {last} €"),
            "limits": quoted(" ".join(str(limit + 1) for limit in LIMITS
                                      if first < limit + 1 <= last)),
            "zones": quoted(" ".join(str(number) for number, limit in enumerate(LIMITS, start=2)
                                     if first < limit + 1 <= last)),
        }
        settings["counts"] = quoted(" ".join(str(sum(bands.values())) for bands in missed))
        for index, summary in enumerate(summaries):
            settings[f"summary{index + 1}"] = quoted(summary)
        with tempfile.TemporaryDirectory() as folder:
            data = pathlib.Path(folder) / "misses.dat"
            data.write_text("\n\n\n".join(blocks) + "\n")
            settings["data"] = quoted(data)
            command = [self.gnuplot, "-e",
                       "; ".join(f"{name} = {value}" for name, value in settings.items()),
                       str(self.SCRIPT)]
            with started(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE) as gnuplot:
                _, said = communicate(gnuplot, None, "gnuplot", "the sweep's data",
                                      PLOT_DEADLINE)
        errors = [line for line in said.decode(errors="replace").splitlines() if line.strip()]
        if gnuplot.returncode != 0 or not self.temporary.stat().st_size:
            raise Failure("gnuplot failed: " + (errors[-1].strip() if errors else
                                                f"exit status {gnuplot.returncode}"))


def main():
    default_dir = DEFAULT_BIN_DIR
    parser = Parser(
        prog="compare-calculators",
        description=__doc__,
        allow_abbrev=False,
        usage="%(prog)s [--check | --update] [BIN_DIR]\n"
              "       %(prog)s --sweep [FROM TO] [BIN_DIR] [--plot FILE.svg]",
        epilog=f"BIN_DIR holds the built programs (default: {default_dir.relative_to(ROOT)}, "
               "which the README's first command builds). Each amount of a sweep runs the "
               "three calculators, each a new process: the full sweep, 0 to 1000000, makes "
               f"3000003 runs. A sweep of more than {SHORT_SWEEP} amounts says how long it will "
               f"take on this machine once it has timed its first {TIMED}. Ctrl-C stops it.")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true",
                      help=f"fail if {GUIDE.name}'s table differs from what the programs print")
    mode.add_argument("--update", action="store_true",
                      help=f"write the table into {GUIDE.name}")
    mode.add_argument("--sweep", action="store_true",
                      help="run the calculators on every whole-euro amount from FROM to TO "
                           "(both, or neither for 0 to 1000000) and report where each one's "
                           "tax differs from the exact tax")
    parser.add_argument("--program", choices=PROGRAMS, metavar="NAME",
                        help="run this calculator alone: its column of the table, checked or "
                             "written, or its lines of the sweep's report")
    parser.add_argument("--plot", metavar="FILE.svg",
                        help="with --sweep: also draw, with gnuplot, where each calculator's tax "
                             "differs from the exact tax and by how much, as an SVG picture")
    parser.add_argument("operands", nargs="*", metavar="[FROM TO] [BIN_DIR]",
                        help=argparse.SUPPRESS)
    args = parser.parse_intermixed_args()

    operands = list(args.operands)
    first, last = 0, 1000000
    if args.sweep and operands and NUMBER.fullmatch(operands[0]):
        if len(operands) < 2 or not NUMBER.fullmatch(operands[1]):
            parser.error(f"the sweep takes both bounds, FROM and TO, or none: {operands[0]}")
        try:
            first, last = int(operands[0]), int(operands[1])
        except ValueError:
            parser.error(f"FROM and TO must be whole euros: {operands[0]} {operands[1]}")
        operands = operands[2:]
        if first < 0 or last < first:
            parser.error(f"FROM and TO must be whole euros with 0 <= FROM <= TO: {first} {last}")
    if len(operands) > 1:
        parser.error("too many operands: " + " ".join(operands))
    if args.plot is not None and not args.sweep:
        parser.error("--plot draws a sweep: give --sweep too")
    if args.plot == "":
        parser.error("--plot needs a file name")
    if args.program and args.plot is not None:
        parser.error("--plot takes all three calculators: leave out --program")
    chosen = (args.program,) if args.program else PROGRAMS
    programs = bin_dir(parser, operands[0] if operands else None, chosen)

    if args.sweep:
        # A report that cannot be written is found before the sweep.
        emit("")
        if args.plot is None:
            sweep(first, last, programs, None, chosen)
            return
        with whole_file(args.plot) as aside:
            sweep(first, last, programs, Plot(args.plot, aside), chosen)
        return
    # The guide is read first: one that is refused runs no program.
    text = read_document(GUIDE) if args.check or args.update else None
    fresh = table(programs, chosen)
    if args.check:
        if guide_table(text, chosen) != fresh:
            given = ("--program", args.program) if args.program else ()
            raise Failure(f"{GUIDE.name}'s comparison differs from what the programs print; "
                          "from the project's root, run "
                          f"{mending('compare-calculators', programs, *given)}")
    elif args.update:
        # The table's lines are replaced, and no other; with --program, its
        # column alone.
        lines, begin, end = table_lines(text)
        lines[begin:end + 1] = (with_column(lines, begin, end, fresh, args.program)
                                if args.program else fresh.rstrip("\n").split("\n"))
        write_document(GUIDE, "\n".join(lines))
    else:
        emit(fresh)


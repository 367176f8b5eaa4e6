"""The three calculators beside the law: the exact tax of 2019, each
calculator's tax as it answers, and the report of a sweep over many
amounts, which scripts/sweep prints and scripts/docs writes into the guide."""
import concurrent.futures
import re
import sys
import time
from collections import Counter
from fractions import Fraction

from common import harness, run

PROGRAMS = harness.CALCULATORS

# Upper limits of zones 1 to 4, in whole euros, as the law writes them.
LIMITS = (9168, 14254, 55960, 265326)

# Each run is a new process: two at a time keep both cores busy. A sweep
# goes in chunks of this many amounts, and a terminal sees its progress
# after each.
WORKERS = 2
CHUNK = 25
# A sweep of more amounts than this says how long it will take, once it has
# timed its first TIMED; a document's check does not run it unless asked.
SHORT_SWEEP = 5000
TIMED = 1000

# The wide sample: SAMPLED amounts spread evenly over each power of ten,
# from 0 to SAMPLE_TOP. Its last amounts lie beyond the largest that any
# calculator answers: near 4772 million euros the tax passes 2147483647.
SAMPLED = 800
SAMPLE_TOP = 4800000000


def zone(euros):
    return 1 + sum(euros > limit for limit in LIMITS)


def exact_tax(amount):
    """The law's tax on an amount (a Fraction): the income is rounded down
    to whole euros, the zone's formula is applied without any rounding, and
    the tax is rounded down to whole euros."""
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


# A number as the answers print it, infinity among them.
NUMBER = re.compile(r"-?(?:\d+(?:\.\d+)?|inf)")


def tax_of(answer):
    """The tax in an answer, in whole euros, or None where there is none.
    Every answer holds the amount, then the tax (then, but where the amount
    is untaxed, the net): the tax is the second number, whatever the words
    around it. tax-sentence's invalid-entry line holds none."""
    numbers = NUMBER.findall(answer)
    return int(Fraction(numbers[1])) if len(numbers) >= 2 else None


def answer(folder, program, typed):
    """What a calculator prints after its prompt for the typed text."""
    return run(folder, program, typed)[len(harness.PROGRAMS[program].prompt):]


# 2^64 over the golden ratio: the multiples of its fraction spread over
# [0, 1) as evenly as any sequence can, and fall on no regular grid, such as
# the single-precision numbers, as equal steps would.
GOLDEN = 11400714819323198485


def sample():
    """The wide sample's amounts: 0, then up to SAMPLED whole euros spread
    over each power of ten up to SAMPLE_TOP."""
    found = [0]
    low = 1
    while low <= SAMPLE_TOP:
        span = min(10 * low, SAMPLE_TOP + 1) - low
        found.extend(sorted({low + (i * GOLDEN % 2**64 * span >> 64) for i in range(SAMPLED)}))
        low *= 10
    return found


def amounts(count):
    return "amount" if count == 1 else "amounts"


def duration(seconds):
    if seconds < 600:
        return f"{max(1, round(seconds))} s"
    if seconds < 2 * 86400:
        return f"{round(seconds / 60)} min"
    return f"{round(seconds / 86400)} days"


class Progress:
    """How far a sweep has come, on one line of standard error rewritten in
    place, where standard error is a terminal; nothing elsewhere, where a
    line a chunk would only fill a log. A few lines of our own: Debian's
    tqdm is not on every Python's path."""

    def __init__(self, count, started):
        self.count, self.started = count, started
        self.shown = sys.stderr.isatty()

    def update(self, done):
        if not self.shown:
            return
        elapsed = time.monotonic() - self.started
        left = elapsed / done * (self.count - done)
        sys.stderr.write(f"\r\033[Ksweep: {done} of {self.count} amounts, "
                         f"about {duration(left)} left")
        sys.stderr.flush()

    def close(self):
        if self.shown:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()


def taxes(folder, chunk, programs):
    return [(euros, [tax_of(answer(folder, program, str(euros))) for program in programs])
            for euros in chunk]


def swept(folder, every, programs):
    """Each amount of `every`, a list, with each calculator's tax on it (None
    where it gives no answer), in order, running them WORKERS at a time."""
    count = len(every)
    started = time.monotonic()
    progress = Progress(count, started)
    chunks = [every[start:start + CHUNK] for start in range(0, count, CHUNK)]
    done = 0
    # map keeps the order, and Ctrl-C or a failure cancels every chunk that
    # has not started.
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        try:
            for chunk in pool.map(taxes, [folder] * len(chunks), chunks,
                                  [programs] * len(chunks)):
                yield from chunk
                done += len(chunk)
                if count > SHORT_SWEEP and done == TIMED:
                    progress.close()
                    print(f"sweep: {count} amounts, {len(programs) * count} runs of a "
                          f"calculator; about {duration((time.monotonic() - started) / done * count)} "
                          f"here, timed on the first {done}", file=sys.stderr, flush=True)
                progress.update(done)
        finally:
            progress.close()


def band_width(count, bands):
    """The narrowest of 1, 2, 5, 10, 20, 50 … euros that makes at most
    `bands` bands of count amounts."""
    width = 1
    while True:
        for step in (1, 2, 5):
            if step * width * bands >= count:
                return step * width
        width *= 10


def offs(differences):
    """How far a calculator's tax is off, and at how many amounts: each
    difference apart where there are few, else the range low and high."""
    def euros(values):
        low, high = min(values), max(values)
        return f"{low} €" if low == high else f"{low} to {high} €"

    if len(differences) <= 4:
        return ", ".join(f"{abs(d)} € {'low' if d < 0 else 'high'}: {n}"
                         for d, n in sorted(differences.items()))
    parts = []
    for word, chosen in (("low", [d for d in differences if d < 0]),
                         ("high", [d for d in differences if d > 0])):
        if chosen:
            parts.append(f"{euros([abs(d) for d in chosen])} {word}: "
                         f"{sum(differences[d] for d in chosen)}")
    return ", ".join(parts)


def report(title, every, folder, programs=PROGRAMS, bands=None, decades=False):
    """A sweep's report over the amounts `every`, as lines, and, with
    `bands`, what a plot of it draws. With `decades`, each calculator's
    misses are also counted by power of ten."""
    first, last = every[0], every[-1]
    width = band_width(last - first + 1, bands) if bands else 1
    missed = [Counter() for _ in programs]  # by band: amounts missed
    worst = [Counter() for _ in programs]  # by band: most euros off
    differences = [Counter() for _ in programs]
    zones = [Counter() for _ in programs]
    powers = [Counter() for _ in programs]
    most = [(0, None) for _ in programs]
    examples = [[] for _ in programs]
    unanswered = [[] for _ in programs]
    unanswered_count = [0 for _ in programs]
    for euros, found in swept(folder, every, programs):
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
                powers[index][len(str(euros)) - 1] += 1
                if abs(tax - exact) > abs(most[index][0]):
                    most[index] = (tax - exact, euros)
                if len(examples[index]) < 5:
                    examples[index].append(euros)
    count = len(every)
    lines = [title(count)]
    summaries = []
    # Amounts with no answer are counted apart: they are neither right nor
    # off.
    for index, program in enumerate(programs):
        differing = sum(differences[index].values())
        answered = count - unanswered_count[index]
        lines.append(f"{program}: answers {answered} {amounts(answered)}; its tax is off at "
                     + (f"{differing} of them" if differing else "none"))
        summaries.append(f"{program}: off at {differing} of {answered} amounts "
                         f"({offs(differences[index])})" if differing else f"{program}: never off")
        if differing:
            lines.append("  " + offs(differences[index]))
            if len(differences[index]) > 4:
                off, euros = most[index]
                lines.append(f"  most at {euros}: {abs(off)} € {'low' if off < 0 else 'high'}")
            lines.append("  " + ", ".join(f"in zone {z}: {n}"
                                          for z, n in sorted(zones[index].items())))
            if decades:
                lines.append("  by power of ten: " + ", ".join(
                    f"10^{p}: {n}" for p, n in sorted(powers[index].items())))
            lines.append("  first at " + ", ".join(map(str, examples[index])))
        if unanswered_count[index]:
            missing = unanswered_count[index]
            lines.append(f"  no answer at {missing} {amounts(missing)} ("
                         + ", ".join(f"{euros} €" for euros in unanswered[index])
                         + (", …" if missing > 5 else "") + ")")
    return lines, (first, last, width, missed, worst, summaries)


def sweep_report(first, last, folder, programs=PROGRAMS, bands=None):
    """The report of every whole euro from `first` to `last`."""
    def title(count):
        return (f"Whole-euro amounts from {first} to {last} € ({count} {amounts(count)}), "
                "each calculator's tax against the exact tax:")
    return report(title, range(first, last + 1), folder, programs, bands)


def sample_report(folder, programs=PROGRAMS):
    """The report of the wide sample."""
    def title(count):
        return (f"A sample of {count} whole-euro amounts from 0 to {SAMPLE_TOP} €, up to "
                f"{SAMPLED} in each power of ten, each calculator's tax against the exact tax:")
    return report(title, sample(), folder, programs, decades=True)[0]

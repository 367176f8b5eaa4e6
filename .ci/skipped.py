"""Fails a stage of CI where a check was skipped that .ci/cannot-run does not
allow it: a check that cannot run, for a missing tool, device, user or
emulator, fails CI, and names the test and what it lacked. Fails as well
where the list allows the stage a skip that it did not make: such an entry
has gone stale, and would let pass unseen what it was not meant for. Reads
the reports that CTest (--output-junit) and GoogleTest (--gtest_output=xml)
write."""
import fnmatch
import pathlib
import sys
import xml.etree.ElementTree as tree

from common import Failure, Parser, err, read_document

LIST = pathlib.Path(__file__).resolve().parent / "cannot-run"


def allowed(parser, stage):
    """What the stage may skip, as (line number, pattern, reason)."""
    entries = []
    for number, line in enumerate(read_document(LIST).split("\n"), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split(None, 2)
        if len(fields) < 3:
            parser.error(f"{LIST}:{number}: not STAGE PATTERN REASON: {line!r}")
        if fields[0] == stage:
            entries.append((number, fields[1], fields[2]))
    return entries


def skipped(report):
    """Each test the report names as skipped, with what it said of why."""
    try:
        root = tree.parse(report).getroot()
    except (OSError, tree.ParseError) as error:
        raise Failure(f"cannot read the report {report}: {error}") from None
    found = []
    for case in root.iter("testcase"):
        skip = case.find("skipped")
        if skip is None and case.get("result") != "skipped":
            continue
        name = case.get("name")
        if not name:
            raise Failure(f"{report}: a skipped test case without a name")
        # GoogleTest names a case within its suite; CTest by its whole name.
        if case.get("classname") and case.get("classname") != name:
            name = f"{case.get('classname')}.{name}"
        # What the test said: CTest's report holds its output, GoogleTest's
        # the skip's message.
        text = (case.findtext("system-out") or "") + "\n" + (
            skip.get("message", "") if skip is not None else "")
        said = [line.strip() for line in text.splitlines() if line.strip()]
        why = next((line for line in said if "cannot run here" in line), None)
        if why is None and said:
            why = said[-1]
        found.append((name, why or "no reason given"))
    return found


def main():
    parser = Parser(prog="skipped", description=__doc__, allow_abbrev=False,
                    usage=".ci/skipped STAGE REPORT...",
                    epilog="Each line of .ci/cannot-run that is not blank or a # comment is "
                           "STAGE PATTERN REASON: the stage may skip a check whose name, as "
                           "CTest or GoogleTest prints it, matches the shell PATTERN, where "
                           "what the check says of why holds REASON, in the check's own words. "
                           "Exit status: 0 where every skip is allowed and every entry for "
                           "STAGE allows one; 1 where a skip is not allowed, an entry allows "
                           "none, or a report cannot be read; 2 on a usage error or a line of "
                           ".ci/cannot-run that is not as above.")
    parser.add_argument("stage")
    parser.add_argument("reports", nargs="+", metavar="REPORT")
    args = parser.parse_args()
    entries = allowed(parser, args.stage)
    used = set()
    unlisted = []
    for report in args.reports:
        for name, why in skipped(report):
            matching = [number for number, pattern, reason in entries
                        if fnmatch.fnmatchcase(name, pattern) and reason in why]
            used.update(matching)
            if not matching:
                unlisted.append(f"{name}: {why}")
    stale = [f"{LIST}:{number}: {args.stage} {pattern} {reason}"
             for number, pattern, reason in entries if number not in used]
    if unlisted:
        err.say(f"the {args.stage} stage skipped checks that .ci/cannot-run does not allow it; "
                "in CI a check that cannot run fails:")
        for line in unlisted:
            err.say(f"  {line}")
    if stale:
        err.say(f"these entries of .ci/cannot-run allow the {args.stage} stage a skip it did not "
                "make; remove or mend each:")
        for line in stale:
            err.say(f"  {line}")
    if unlisted or stale:
        sys.exit(1)


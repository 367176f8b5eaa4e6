"""Checks or writes the session in each manual page's EXAMPLES, and each
place where a page quotes its program's prompt or answer: what the program
prints.

A page marks its session with a comment line, `.\\" session: TYPED`, and the
literal display after it holds the session: the command, then the screen as
a person sees it, the typed text echoed after the prompt.

A page marks a quote with a comment line before it, on a line of its own
(`.Dq TEXT` or `.Ql TEXT`, any punctuation after) or in a literal display:
`.\\" quote: prompt` quotes the prompt; `.\\" quote: answer [TYPED] [line N]
[NAME=NUMBER...]` quotes the answer to TYPED (to no input where it is left
out), or its line N, with each NUMBER of it shown as the placeholder NAME,
in italics. A display's lines join with a blank, as the answer's do.
"""
import argparse
import os
import re

from common import (ROOT, DEFAULT_BIN_DIR, ExitStatus, Failure, Parser, bin_dir, mending,
                    read_document, run, write_document)

MARKER = '.\\" session:'
ESCAPES = {"\\": "\\e", "€": "\\(Eu", "ü": "\\(:u"}


def screen(program, typed):
    """What a terminal shows: the prompt, the typed line, the answer."""
    if typed is None:
        return run(program)
    out = run(program, typed=typed)
    # A program that cannot read its input writes its prompt and nothing
    # else, and exits 1.
    unreadable = os.open("/", os.O_RDONLY)
    try:
        prompt = run(program, stdin=unreadable, what="an input it cannot read", status=1)
    finally:
        os.close(unreadable)
    if not out.startswith(prompt):
        raise Failure(f"{program}: the answer does not follow the prompt")
    return prompt + typed + "\n" + out[len(prompt):]


def roff_line(text):
    for plain, escaped in ESCAPES.items():
        text = text.replace(plain, escaped)
    # A blank at the end of a line would be lost to the formatter.
    if text.endswith(" "):
        text += "\\&"
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def session(program_path, name, typed):
    shown = screen(program_path, typed)
    lines = shown.split("\n")
    if lines[-1] == "":
        lines.pop()
    return ["$ " + name] + [roff_line(line) for line in lines]


QUOTE = '.\\" quote:'
UNESCAPES = {"\\e": "\\", "\\(Eu": "€", "\\(:u": "ü", "\\&": ""}
# A hole in a quote, where the answer has a number: \fIname\fP.
HOLE = re.compile(r"\\fI([^\\]+)\\fP")
# What follows a quoted text on its line: mdoc's punctuation.
DELIMITERS = re.compile(r"((?: [.,:;?!)\]])*)$")


def plain(roff):
    """A quote's text as the reader sees it, each hole as {name}."""
    text = HOLE.sub(lambda hole: "{" + hole.group(1) + "}", roff)
    for escaped, shown in UNESCAPES.items():
        text = text.replace(escaped, shown)
    return text


def roff(text):
    """A quote's text as the page writes it, each {name} in italics."""
    for shown, escaped in ESCAPES.items():
        text = text.replace(shown, escaped)
    return re.sub(r"\{([^{}]+)\}", lambda hole: f"\\fI{hole.group(1)}\\fP", text)


def quoted(program, marker, where):
    """What the marker says the program prints: its prompt, or its answer or
    a line of it, with the named numbers as {name}. `where` is the page and
    the marker's line, as a failure names them."""
    words = marker.split()
    if not words or words[0] not in ("prompt", "answer"):
        raise Failure(f"{where}: a quote marker says prompt or answer: {marker!r}")
    unreadable = os.open("/", os.O_RDONLY)
    try:
        # A program that reads writes its prompt alone where it cannot, and
        # exits 1; one that reads nothing does not notice. One that hangs
        # or fails otherwise is named as such.
        prompt = run(program, stdin=unreadable, what="an input it cannot read", status=1)
        reads = True
    except ExitStatus:
        prompt, reads = "", False
    finally:
        os.close(unreadable)
    if words[0] == "prompt":
        if not reads:
            raise Failure(f"{where}: quotes a prompt, but {os.path.basename(program)} reads "
                          "nothing")
        return prompt.strip()
    holes, line, typed = {}, None, None
    rest = iter(words[1:])
    for word in rest:
        if word == "line":
            number = next(rest, "")
            if not number.isdigit():
                raise Failure(f"{where}: line takes the number of a line of the answer, not "
                              f"{number!r}")
            line = int(number)
        elif "=" in word:
            name, number = word.split("=", 1)
            holes[number] = name
        else:
            typed = word
    out = run(program, typed=typed) if typed is not None else run(program)
    answer = out[len(prompt):] if reads else out
    if line is not None:
        lines = answer.split("\n")
        if not 1 <= line <= len(lines):
            raise Failure(f"{where}: the answer has no line {line}: {answer!r}")
        answer = lines[line - 1]
    for number, name in holes.items():
        answer, found = re.subn(r"(?<![\d.])" + re.escape(number) + r"(?![\d])",
                                "{" + name + "}", answer)
        if not found:
            raise Failure(f"{where}: the answer holds no {number} to show as {name}: "
                          f"{answer!r}")
    return answer.strip()


def wrapped(text, width=64):
    """The lines of a display that shows `text`, broken at blanks."""
    lines = []
    for line in text.split("\n"):
        while len(plain(roff(line))) > width and " " in line[:width]:
            cut = line.rindex(" ", 0, width)
            lines.append(line[:cut])
            line = line[cut + 1:]
        lines.append(line)
    shown = []
    for line in lines:
        line = roff(line)
        # As roff_line: a control character first, a blank last, kept.
        if line.startswith((".", "'")):
            line = "\\&" + line
        if line.endswith(" "):
            line += "\\&"
        shown.append(line)
    return shown


def display_end(lines, i, page):
    """The index of the .Ed that ends the literal display at line i."""
    try:
        return lines.index(".Ed", i)
    except ValueError:
        raise Failure(f"{page}:{i + 1}: the display that starts here has no .Ed") from None


def requote(lines, i, program, marker, page):
    """The lines from i on that the quote marked before line i takes, and
    those that show what the program prints now; equal where it is right."""
    if i >= len(lines):
        raise Failure(f"{page}:{i}: nothing follows the quote marker")
    expected = quoted(program, marker, f"{page}:{i}")
    if lines[i].startswith(".Bd -literal"):
        end = display_end(lines, i, page)
        shown = " ".join(plain(line) for line in lines[i + 1:end])
        if shown == expected.replace("\n", " "):
            return end + 1, lines[i:end + 1]
        return end + 1, [lines[i], *wrapped(expected), ".Ed"]
    macro, _, text = lines[i].partition(" ")
    if macro not in (".Dq", ".Ql"):
        raise Failure(f"{page}:{i}: no .Dq, .Ql or literal display after the quote marker")
    delimiters = DELIMITERS.search(text).group(1)
    body = text[:len(text) - len(delimiters)]
    if plain(body) == expected.replace("\n", " "):
        return i + 1, [lines[i]]
    return i + 1, [f"{macro} {roff(expected)}{delimiters}"]


def rewrite(page, text, bin_dir):
    lines = text.split("\n")
    out = []
    sessions = 0
    i = 0
    while i < len(lines):
        line = lines[i]
        out.append(line)
        i += 1
        if line.startswith(QUOTE):
            i, quote = requote(lines, i, str(bin_dir / page.stem), line[len(QUOTE):], page)
            out.extend(quote)
            continue
        if not line.startswith(MARKER):
            continue
        typed = line[len(MARKER):].strip() or None
        if i >= len(lines) or not lines[i].startswith(".Bd -literal"):
            raise Failure(f"{page}:{i}: no literal display after the session marker")
        out.append(lines[i])
        end = display_end(lines, i, page)
        out.extend(session(str(bin_dir / page.stem), page.stem, typed))
        out.append(".Ed")
        sessions += 1
        i = end + 1
    # A page without a session would pass whatever its example says.
    if not sessions:
        raise Failure(f"{page}: no session to check: its EXAMPLES need a line "
                      f"{MARKER} TYPED before their display")
    return "\n".join(out)


def main():
    default_dir = DEFAULT_BIN_DIR
    parser = Parser(
        prog="man-examples",
        description=__doc__,
        allow_abbrev=False,
        usage="%(prog)s [--check | --update] [--program NAME] [BIN_DIR]",
        epilog=f"BIN_DIR holds the built programs (default: {default_dir.relative_to(ROOT)}, "
               "which the README's first command builds). Without --update no file is changed.")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true",
                      help="fail if a page's session differs from what its program prints "
                           "(the default)")
    mode.add_argument("--update", action="store_true",
                      help="write the sessions into the pages")
    parser.add_argument("--program", metavar="NAME",
                        help="the page of this program alone")
    parser.add_argument("bin_dir", nargs="?", metavar="BIN_DIR", help=argparse.SUPPRESS)
    args = parser.parse_intermixed_args()

    pages = sorted((ROOT / "man").glob("*.1"))
    if args.program is not None:
        pages = [page for page in pages if page.stem == args.program]
        if not pages:
            parser.error(f"no manual page man/{args.program}.1")
    programs = bin_dir(parser, args.bin_dir, [page.stem for page in pages])

    stale = []
    for page in pages:
        text = read_document(page)
        fresh = rewrite(page, text, programs)
        if fresh != text:
            if args.update:
                write_document(page, fresh)
            else:
                stale.append(page.name)
    if stale:
        given = ("--program", args.program) if args.program is not None else ()
        raise Failure("the sessions or quotes in " + ", ".join(stale) + " differ from what the "
                      "programs print; from the project's root, run "
                      f"{mending('man-examples', programs, *given)}")


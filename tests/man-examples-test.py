#!/usr/bin/env python3
"""scripts/man-examples: its usage, a bare run that changes no file, an
update that writes a page whole, and a program that cannot be run, on the
page of hello-loops, which reads nothing."""
import resource
import sys

sys.dont_write_bytecode = True
from scriptcheck import BIN, ROOT, Scratch, executable, main, run, script  # noqa: E402

NAME = "man-examples"
ONE = ("--program", "hello-loops")


class ManExamples(Scratch):
    def test_usage_error_is_one_line_and_status_2(self):
        for arguments in (["/nonexistent"], ["--bogus"], ["--check", "--update"], ["--upd"],
                          ["one", "two"], ["--program", "tax"]):
            with self.subTest(arguments=arguments):
                self.assertEnds(script(NAME, *arguments), 2, f"{NAME}: ", out="")
        self.assertEnds(script(NAME, "--help"), 0)

    def test_bare_run_changes_no_file_and_update_writes_the_stale_page(self):
        tree = self.copy_tree("man")
        page = tree / "man/hello-loops.1"
        fresh = page.read_text()
        stale = fresh.replace("Hello Loop!\n.Ed", "Hello Loops!\n.Ed")
        self.assertNotEqual(fresh, stale)
        page.write_text(stale)
        failed = run([tree / "scripts" / NAME, *ONE, BIN])
        self.assertEnds(failed, 1, "hello-loops.1")
        self.assertEqual(stale, page.read_text())
        # The command the failure names, pasted as it stands, mends the page
        # from the build whose check failed, and no page the check did not
        # cover: another page, stale too, stays as it is.
        other = tree / "man/count-by-ten.1"
        other_stale = other.read_text().replace("$ count-by-ten\n", "$ count-by-ten\nstale\n")
        other.write_text(other_stale)
        command = failed.stderr.split("run ", 1)[1].strip()
        self.assertEnds(run(["/bin/sh", "-c", command], cwd=tree), 0)
        self.assertEqual(fresh, page.read_text())
        self.assertEqual(other_stale, other.read_text(), command)
        other.write_text((ROOT / "man/count-by-ten.1").read_text())
        page.write_text(stale)
        # An update that cannot be written leaves the page as it was.
        self.assertEnds(run([tree / "scripts" / NAME, "--update", *ONE, BIN],
                            limits={resource.RLIMIT_FSIZE: 512}), 1, "left as it was")
        self.assertEqual(stale, page.read_text())
        self.assertEnds(run([tree / "scripts" / NAME, "--update", *ONE, BIN]), 0)
        self.assertEqual(fresh, page.read_text())
        for other in (ROOT / "man").glob("*.1"):
            self.assertEqual(other.read_text(), (tree / "man" / other.name).read_text())

    def test_a_stale_quote_fails_and_update_writes_what_the_program_prints(self):
        tree = self.copy_tree("man")
        page = tree / "man/hello-loops.1"
        fresh = page.read_text()
        for stale in (fresh.replace(".Dq Hello Loop!\n", ".Dq Hello Loops!\n"),
                      fresh.replace('.\\" quote: answer line 1', '.\\" quote: answer line 2')
                           .replace(".Dq Hello Loop!\n", ".Dq Hello!\n")):
            with self.subTest(stale=stale):
                self.assertNotEqual(fresh, stale)
                page.write_text(stale)
                self.assertEnds(run([tree / "scripts" / NAME, *ONE, BIN]), 1, "hello-loops.1")
                self.assertEnds(run([tree / "scripts" / NAME, "--update", *ONE, BIN]), 0)
                self.assertIn(".Dq Hello Loop!\n", page.read_text())
        marker = fresh.split("\n").index('.\\" quote: answer line 1') + 1
        for wrong, said in (('.\\" quote: greeting', "a quote marker says prompt or answer"),
                            ('.\\" quote: answer line 12', "the answer has no line 12"),
                            ('.\\" quote: answer line one', "not 'one'")):
            with self.subTest(marker=wrong):
                page.write_text(fresh.replace('.\\" quote: answer line 1', wrong))
                self.assertEnds(run([tree / "scripts" / NAME, *ONE, BIN]), 1,
                                (f"hello-loops.1:{marker}: ", said))

    def test_a_display_without_its_end_fails_naming_its_line(self):
        tree = self.copy_tree("man")
        page = tree / "man/hello-loops.1"
        lines = page.read_text().split("\n")
        session = next(number for number, line in enumerate(lines)
                       if line.startswith('.\\" session:'))
        end = lines.index(".Ed", session)
        page.write_text("\n".join(lines[:end]))
        self.assertEnds(run([tree / "scripts" / NAME, *ONE, BIN]), 1,
                        f"hello-loops.1:{session + 2}: the display that starts here has no .Ed")

    def test_a_program_that_hangs_is_named_as_hanging(self):
        executable(self.scratch / "hello-loops", "#!/bin/sh\nexec sleep 297.5\n")
        self.assertEnds(script(NAME, *ONE, self.scratch), 1,
                        "hello-loops did not end within 10 s after an input it cannot read")

    def test_a_page_without_a_session_fails(self):
        tree = self.copy_tree("man")
        page = tree / "man/hello-loops.1"
        text = page.read_text()
        page.write_text("\n".join(line for line in text.split("\n")
                                  if not line.startswith('.\\" session:')))
        for mode in ("--check", "--update"):
            with self.subTest(mode=mode):
                self.assertEnds(run([tree / "scripts" / NAME, mode, *ONE, BIN]), 1,
                                "hello-loops.1: no session to check")

    def test_a_program_that_cannot_be_run(self):
        executable(self.scratch / "hello-loops", "not a program\n")
        self.assertEnds(script(NAME, *ONE, self.scratch), 1, f"{NAME}: ")


if __name__ == "__main__":
    main()

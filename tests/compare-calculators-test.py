#!/usr/bin/env python3
"""scripts/compare-calculators: its usage, its report and where it is
written, and every way a program, gnuplot or the system may fail it: each
ends in one line, with no program left running and no file cut or
replaced."""
import os
import resource
import shutil
import signal
import stat
import sys
import time
import unittest
import xml.etree.ElementTree as tree

sys.dont_write_bytecode = True
from scriptcheck import (SCRIPTS, Scratch, answer_forms, executable, finish,  # noqa: E402
                         first_line, long_sleep, main, printf, run, running, script, start)

NAME = "compare-calculators"
SHORT = ("--sweep", "0", "10")


class Usage(Scratch):
    def test_usage_error_is_one_line_and_status_2(self):
        for arguments in (["--sweep", "56000", "55990"], ["/nonexistent"],
                          ["--sweep", "100", str(self.calculators())], ["--sweep", "-1", "5"],
                          ["--sweep", "1.5", "2"], ["--unknown"], ["--check", "--update"],
                          ["--upd"], ["--plot", "x.svg"], ["--sweep", "0", "10", "--plot"],
                          ["--program", "tax-sentence", *SHORT, "--plot", "x.svg"], ["--program", "hello-loops"]):
            with self.subTest(arguments=arguments):
                self.assertEnds(script(NAME, *arguments), 2, f"{NAME}: ", out="")
        self.assertEnds(script(NAME, "--sweep", "5"), 2, "the sweep takes both bounds", out="")
        self.assertEnds(script(NAME, "--sweep", "0x10", "0x20"), 2,
                        "FROM and TO must be whole euros: 0x10 0x20", out="")

    def test_help(self):
        self.assertEnds(script(NAME, "--help"), 0)


class Report(Scratch):
    def test_closed_output_is_a_write_error_found_before_the_sweep(self):
        self.assertEnds(script(NAME, *SHORT, self.calculators(), redirect=">&-"), 1,
                        f"{NAME}: write error: Bad file descriptor")

    @unittest.skipUnless(os.path.exists("/dev/full"), "/dev/full is Linux's alone")
    def test_full_output_is_a_write_error(self):
        self.assertEnds(script(NAME, self.calculators(), redirect=">/dev/full"), 1, "write error")

    def test_closed_or_full_error_output_leaves_the_report_whole(self):
        redirects = ["2>&-"] + (["2>/dev/full"] if os.path.exists("/dev/full") else [])
        for redirect in redirects:
            with self.subTest(redirect=redirect):
                done = script(NAME, *SHORT, self.calculators(), redirect=redirect)
                self.assertEnds(done, 0)
                self.assertRegex(done.stdout, r"(?m)^tax-lines: answers 11 amounts")

    def test_guide_without_its_markers(self):
        tree_copy = self.copy_tree()
        text = (SCRIPTS.parent / "CALCULATORS.md").read_text()
        (tree_copy / "CALCULATORS.md").write_text(text.replace("<!-- calculators:end -->", ""))
        self.assertEnds(run([tree_copy / "scripts" / NAME, "--check", self.calculators()]), 1,
                        "CALCULATORS.md has no line <!-- calculators:end -->")

    def test_update_that_cannot_be_written_leaves_the_guide_as_it_was(self):
        tree_copy = self.copy_tree("CALCULATORS.md")
        guide = tree_copy / "CALCULATORS.md"
        # A stale table, and a reader's own note, which must survive.
        text = guide.read_text().replace("| `9168` |", "| `9168` | stale |") + "\nMy note.\n"
        guide.write_text(text)
        done = run([tree_copy / "scripts" / NAME, "--update", self.calculators()],
                   limits={resource.RLIMIT_FSIZE: 4096})
        self.assertEnds(done, 1, ("cannot write", "left as it was"))
        self.assertEqual(text, guide.read_text())
        self.assertEnds(run([tree_copy / "scripts" / NAME, "--update", self.calculators()]), 0)
        self.assertTrue(guide.read_text().endswith("\nMy note.\n"))
        self.assertEnds(run([tree_copy / "scripts" / NAME, "--check", self.calculators()]), 0)
        self.assertEqual([], [path.name for path in tree_copy.glob(".*tmp")])


    def test_the_command_a_failed_check_names_mends_the_table(self):
        tree_copy = self.copy_tree("CALCULATORS.md")
        guide = tree_copy / "CALCULATORS.md"
        guide.write_text(guide.read_text().replace("| `9168` |", "| `9168` | stale |"))
        failed = run([tree_copy / "scripts" / NAME, "--check", self.calculators()])
        self.assertEnds(failed, 1, "run scripts/compare-calculators --update")
        command = failed.stderr.split("run ", 1)[1].strip()
        self.assertEnds(run(["/bin/sh", "-c", command], cwd=tree_copy), 0)
        self.assertEnds(run([tree_copy / "scripts" / NAME, "--check", self.calculators()]), 0)

    def test_the_command_a_failed_check_of_one_column_names_mends_that_column_alone(self):
        tree_copy = self.copy_tree("CALCULATORS.md")
        guide = tree_copy / "CALCULATORS.md"
        self.assertEnds(run([tree_copy / "scripts" / NAME, "--update", self.calculators()]), 0)
        written = guide.read_text()
        lines = written.split("\n")
        row = next(number for number, line in enumerate(lines) if line.startswith("| `9168` |"))
        cells = lines[row].split("|")
        # The second cell is tax-sentence's, the fourth tax-lines'.
        cells[2], cells[4] = " stale ", " stale "
        lines[row] = "|".join(cells)
        guide.write_text("\n".join(lines))
        failed = run([tree_copy / "scripts" / NAME, "--check", "--program", "tax-lines",
                      self.calculators()])
        self.assertEnds(failed, 1, "run scripts/compare-calculators --update --program tax-lines")
        command = failed.stderr.split("run ", 1)[1].strip()
        self.assertEnds(run(["/bin/sh", "-c", command], cwd=tree_copy), 0)
        cells[4] = written.split("\n")[row].split("|")[4]
        lines[row] = "|".join(cells)
        self.assertEqual("\n".join(lines), guide.read_text())

    def test_update_writes_a_new_file_and_a_reader_keeps_the_old_one_whole(self):
        tree_copy = self.copy_tree("CALCULATORS.md")
        guide = tree_copy / "CALCULATORS.md"
        text = guide.read_text().replace("| `9168` |", "| `9168` | stale |")
        guide.write_text(text)
        before = guide.stat().st_ino
        with open(guide) as held:
            self.assertEnds(run([tree_copy / "scripts" / NAME, "--update", self.calculators()]), 0)
            self.assertEqual(text, held.read())
        self.assertNotEqual(before, guide.stat().st_ino)
        self.assertNotEqual(text, guide.read_text())

    def test_a_guide_that_is_no_regular_file_is_refused_and_left(self):
        tree_copy = self.copy_tree()
        guide = tree_copy / "CALCULATORS.md"
        os.mkfifo(guide)
        for mode in ("--update", "--check"):
            with self.subTest(mode=mode):
                done = run([tree_copy / "scripts" / NAME, mode, self.calculators()])
                self.assertEnds(done, 1, "CALCULATORS.md is no regular file, and is left as it is")
                self.assertTrue(stat.S_ISFIFO(guide.stat().st_mode))

    def test_markers_are_whole_lines_and_update_touches_nothing_else(self):
        tree_copy = self.copy_tree("CALCULATORS.md")
        guide = tree_copy / "CALCULATORS.md"
        text = guide.read_text()
        begin, end = "<!-- calculators:begin -->", "<!-- calculators:end -->"
        stale = text.replace("| `9168` |", "| `9168` | stale |")
        fresh = run([tree_copy / "scripts" / NAME, self.calculators()]).stdout
        table = text[text.index(begin):text.index(end) + len(end) + 1]
        mentioned = stale.replace(begin, f"Prose that names {begin} and {end}.\n\n{begin}", 1)
        for name, before, after in (
                ("mentioned in prose", mentioned, mentioned.replace(
                    stale[stale.index(begin):stale.index(end) + len(end) + 1], fresh)),
                ("no final newline", stale.rstrip("\n"), text.replace(table, fresh).rstrip("\n"))):
            with self.subTest(name):
                guide.write_text(before)
                self.assertEnds(run([tree_copy / "scripts" / NAME, "--update", self.calculators()]), 0)
                self.assertEqual(after, guide.read_text())
                self.assertEnds(run([tree_copy / "scripts" / NAME, "--check", self.calculators()]), 0)
        swapped = text.replace(begin, "@").replace(end, begin).replace("@", end)
        for name, before, said in (
                ("end before begin", swapped, f"has no line {end} after its line {begin}"),
                ("two begin lines", text.replace(end, f"{end}\n{begin}"), f"a second line {begin}")):
            with self.subTest(name):
                guide.write_text(before)
                self.assertEnds(run([tree_copy / "scripts" / NAME, "--update", self.calculators()]), 1,
                                said)
                self.assertEqual(before, guide.read_text())


class FailingPrograms(Scratch):
    """Stand-ins for a calculator that fails it: one line, exit status 1,
    and nothing they started left running."""

    def test_not_a_program(self):
        bin_dir = self.calculators(**{name: "not a program\n" for name in
                                      ("tax_sentence", "tax_single", "tax_lines")})
        for arguments in ((), SHORT):
            with self.subTest(arguments=arguments):
                self.assertEnds(script(NAME, *arguments, bin_dir), 1, f"{NAME}: ")

    def test_the_tax_is_read_whatever_the_blanks_and_a_wording_it_cannot_read_is_named(self):
        answer = answer_forms()["tax-lines"]
        stand_in = "#!/bin/sh\necho prompt\nread -r amount\n{}\n"
        spaced = self.calculators(tax_lines=stand_in.format(
            printf(answer.replace("=", " = ").replace("\n", " \n"))))
        self.assertEnds(script(NAME, *SHORT, spaced), 0)
        # Its words in capitals are other words.
        reworded = self.calculators(tax_lines=stand_in.format(printf(answer.upper())))
        self.assertEnds(script(NAME, *SHORT, reworded), 1,
                        ("tax-lines answered 0 with", "TAX_PATTERNS[2] of scripts/compare_calculators.py"))

    def test_program_that_never_ends_is_ended_with_what_it_started(self):
        sleep = long_sleep()
        bin_dir = self.calculators(tax_lines=f"#!/bin/sh\n{sleep}\n")
        self.assertEnds(script(NAME, "--sweep", "0", "400", bin_dir), 1,
                        f"{NAME}: tax-lines did not end within 10 s after '0': ended")
        self.assertFalse(running(sleep), "the stand-in's sleep is left running")

    def test_program_that_starts_one_in_the_background_ends_it_too(self):
        sleep = long_sleep()
        bin_dir = self.calculators(tax_lines=f"#!/bin/sh\n{sleep} &\n"
                                             "echo 'tax-lines prompt'\nread -r amount\n"
                                             f"{printf(answer_forms()['tax-lines'])}\n")
        done = script(NAME, *SHORT, bin_dir)
        self.assertEnds(done, 0)
        self.assertFalse(running(sleep), "what the stand-in started is left running")

    def test_program_that_floods_its_output_is_ended_in_bounded_memory(self):
        bin_dir = self.calculators(tax_single="#!/bin/sh\nexec yes\n")
        done = script(NAME, *SHORT, bin_dir, limits={resource.RLIMIT_AS: 1 << 30})
        self.assertEnds(done, 1, ("tax-single wrote more than", "ended"))

    def test_no_thread_to_be_had(self):
        # The least address space in which the script starts and answers
        # --help, to a MiB, leaves no room for a thread's stack.
        enough, too_little = 256 << 20, 0
        while enough - too_little > 1 << 20:
            middle = (enough + too_little) // 2
            if script(NAME, "--help", limits={resource.RLIMIT_AS: middle}).returncode == 0:
                enough = middle
            else:
                too_little = middle
        done = script(NAME, *SHORT, self.calculators(), limits={resource.RLIMIT_AS: enough + (2 << 20)})
        self.assertEnds(done, 1, f"{NAME}: ", out="")


class LongSweep(Scratch):
    def test_estimate_then_ctrl_c(self):
        # Started as a shell starts a job in the foreground: its own process
        # group, which Ctrl-C signals as a whole.
        with start([SCRIPTS / NAME, "--sweep", "0", "30000", self.calculators()],
                   start_new_session=True) as sweep:
            first = first_line(sweep.stderr)
            os.killpg(sweep.pid, signal.SIGINT)
            done = finish(sweep)
        self.assertRegex(first, r"^compare-calculators: 30001 amounts, 90003 runs of a "
                                r"calculator; about [0-9]+ (s|min) here, timed on the first "
                                r"[0-9]+\n$")
        self.assertEqual((130, "", "compare-calculators: interrupted\n"),
                         (done.returncode, done.stdout, done.stderr))

    def test_any_length_in_bounded_memory_then_sigterm(self):
        with start([SCRIPTS / NAME, "--sweep", "0", "99999999999999999999999",
                    self.calculators()], limits={resource.RLIMIT_AS: 1 << 30}) as sweep:
            first = first_line(sweep.stderr)
            sweep.terminate()
            done = finish(sweep)
        self.assertTrue(first.startswith(f"{NAME}: 100000000000000000000000 amounts"),
                        first + done.stderr)
        self.assertEqual((143, "", "compare-calculators: terminated\n"),
                         (done.returncode, done.stdout, done.stderr))


class Plot(Scratch):
    def files(self):
        return sorted(path.name for path in self.scratch.iterdir() if path.name != "bin")

    def test_picture_names_the_calculators_and_takes_its_file_name_as_title(self):
        target = self.scratch / "misses ü.svg"
        self.assertEnds(script(NAME, "--sweep", "55900", "56100", self.calculators(), "--plot", target), 0)
        svg = "{http://www.w3.org/2000/svg}"
        root = tree.parse(target).getroot()
        self.assertEqual(svg + "svg", root.tag)
        self.assertEqual("misses__", root.find(svg + "title").text)
        text = " ".join("".join(element.itertext()) for element in root.iter(svg + "text"))
        for name in ("tax-sentence", "tax-single", "tax-lines", "zone 4"):
            self.assertIn(name, text)
        self.assertEqual(["misses ü.svg"], self.files())

    def test_a_link_is_kept_and_its_file_written(self):
        (self.scratch / "drawn.svg").write_text("old\n")
        (self.scratch / "link.svg").symlink_to("drawn.svg")
        self.assertEnds(script(NAME, *SHORT, self.calculators(), "--plot", self.scratch / "link.svg"), 0)
        self.assertTrue((self.scratch / "link.svg").is_symlink())
        self.assertIn("<svg", (self.scratch / "drawn.svg").read_text())

    def test_what_is_no_regular_file_is_refused_and_left(self):
        fifo = self.scratch / "fifo.svg"
        os.mkfifo(fifo)
        (self.scratch / "folder.svg").mkdir()
        targets = [fifo, self.scratch / "folder.svg"]
        # A device of the test's own, as /dev/null is one: a script at fault
        # would replace the real one.
        device = self.scratch / "null.svg"
        if os.getuid() == 0:
            os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))
            targets.append(device)
            (self.scratch / "link.svg").symlink_to(device)
            targets.append(self.scratch / "link.svg")
        for target in targets:
            with self.subTest(target=target.name):
                self.assertEnds(script(NAME, *SHORT, self.calculators(), "--plot", target), 1,
                                "no regular file", out="")
        self.assertTrue(stat.S_ISFIFO(fifo.stat().st_mode))
        if os.getuid() == 0:
            self.assertTrue(stat.S_ISCHR(device.stat().st_mode))
            self.assertTrue((self.scratch / "link.svg").is_symlink())

    def test_plot_that_cannot_be_drawn_is_found_before_the_sweep(self):
        # A PATH with what the script itself needs, and no gnuplot.
        without = self.scratch / "without gnuplot"
        without.mkdir()
        (without / "env").symlink_to(shutil.which("env"))
        (without / "python3").symlink_to(sys.executable)
        done = run([SCRIPTS / NAME, *SHORT, self.calculators(), "--plot", self.scratch / "p.svg"],
                   env=dict(os.environ, PATH=str(without)))
        self.assertEnds(done, 1, "gnuplot-nox", out="")
        self.assertEnds(script(NAME, *SHORT, self.calculators(), "--plot", self.scratch / "no/p.svg"), 1,
                        "cannot write", out="")
        self.assertEqual(["without gnuplot"], self.files())

    def gnuplot(self, text):
        folder = self.scratch / "gnuplot"
        folder.mkdir()
        executable(folder / "gnuplot", text)
        return dict(os.environ, PATH=f"{folder}:{os.environ['PATH']}")

    def test_failing_gnuplot_keeps_the_report(self):
        env = self.gnuplot('#!/bin/sh\necho "cannot draw this" >&2\nexit 1\n')
        done = script(NAME, *SHORT, self.calculators(), "--plot", self.scratch / "p.svg", env=env)
        self.assertEnds(done, 1, f"{NAME}: gnuplot failed: cannot draw this")
        self.assertRegex(done.stdout, r"(?m)^tax-lines: answers 11 amounts")
        self.assertEqual(["gnuplot"], self.files())

    def test_flooding_gnuplot_is_ended(self):
        env = self.gnuplot("#!/bin/sh\nexec yes >&2\n")
        done = script(NAME, *SHORT, self.calculators(), "--plot", self.scratch / "p.svg", env=env,
                      limits={resource.RLIMIT_AS: 1 << 30})
        self.assertEnds(done, 1, "gnuplot wrote more than")
        self.assertEqual(["gnuplot"], self.files())

    def test_sigterm_while_drawing(self):
        sleep = long_sleep()
        env = self.gnuplot(f"#!/bin/sh\n{sleep}\n")
        with start([SCRIPTS / NAME, *SHORT, self.calculators(), "--plot", self.scratch / "p.svg"],
                   env=env) as sweep:
            report = first_line(sweep.stdout)
            time.sleep(1)
            sweep.terminate()
            done = finish(sweep)
        self.assertTrue(report.startswith("Whole-euro amounts"), report)
        self.assertEqual((143, "compare-calculators: terminated\n"),
                         (done.returncode, done.stderr))
        self.assertFalse(running(sleep), "gnuplot's stand-in is left running")
        self.assertEqual(["gnuplot"], self.files())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""How every script of the project starts (scripts/launch): Ctrl-C at any
moment of its start ends it without a traceback, killed by the signal, or,
once it runs, in one line and exit status 130."""
import os
import signal
import sys
import time

sys.dont_write_bytecode = True
from scriptcheck import ROOT, Scratch, finish, main, run, start  # noqa: E402

SCRIPTS = ("scripts/compare-calculators", "scripts/man-examples", "scripts/uninstall",
           ".ci/skipped")
TRIES = 15


class CtrlCWhileStarting(Scratch):
    def test_no_traceback_whenever_it_comes(self):
        for script in SCRIPTS:
            name = os.path.basename(script)
            begun = time.monotonic()
            self.assertEqual(0, run([ROOT / script, "--help"]).returncode, script)
            took = time.monotonic() - begun
            for attempt in range(TRIES):
                with self.subTest(script=script, after=f"{attempt}/{TRIES} of its start"):
                    with start([ROOT / script, "--help"]) as process:
                        time.sleep(took * attempt / TRIES)
                        process.send_signal(signal.SIGINT)
                        done = finish(process)
                    self.assertNotIn("Traceback", done.stderr)
                    self.assertIn(done.returncode, (-signal.SIGINT, 130, 0), done.stderr)
                    if done.returncode == 130:
                        self.assertEqual(f"{name}: interrupted\n", done.stderr)


if __name__ == "__main__":
    main()

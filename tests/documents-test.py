#!/usr/bin/env python3
"""The documents the scripts read and rewrite, CALCULATORS.md
(compare-calculators) and a manual page (man-examples), are read one way:
one that could not be read or written back as it is, is refused in one
line that names it, and left as it is, by a check and an update alike."""
import os
import sys

sys.dont_write_bytecode = True
from scriptcheck import BIN, Scratch, main, run  # noqa: E402

# Each script, the document it reads in a copy of the tree, and its options.
SCRIPTS = (
    ("compare-calculators", "CALCULATORS.md", ()),
    ("man-examples", "man/hello-loops.1", ("--program", "hello-loops", BIN)),
)


class Refused(Scratch):
    def test_each_script_refuses_what_it_cannot_read_or_write_back(self):
        tree = self.copy_tree("CALCULATORS.md", "man")
        for script, document, options in SCRIPTS:
            path = tree / document
            text = path.read_bytes()
            third = text.index(b"\n", text.index(b"\n") + 1) + 1
            cases = {
                "a FIFO": (None, "is no regular file, and is left as it is"),
                "a link to /dev/zero": (None, "is no regular file, and is left as it is"),
                "not UTF-8": (text[:third] + b"\xff" + text[third:],
                              f"{document}:3: not UTF-8 text"),
                "CRLF": (text.replace(b"\n", b"\r\n"), f"{document}:1: a carriage return"),
                "too large": (text + b"x" * (1 << 20), "is larger than 1048576 bytes"),
            }
            for case, (content, said) in cases.items():
                for mode in ("--check", "--update"):
                    with self.subTest(script=script, case=case, mode=mode):
                        path.unlink()
                        if case == "a FIFO":
                            os.mkfifo(path)
                        elif case == "a link to /dev/zero":
                            path.symlink_to("/dev/zero")
                        else:
                            path.write_bytes(content)
                        done = run([tree / "scripts" / script, mode,
                                    *(options or [self.calculators()])])
                        self.assertEnds(done, 1, (f"{script}: ", said))
                        if case == "a FIFO":
                            self.assertTrue(path.is_fifo())
                        elif case == "a link to /dev/zero":
                            self.assertEqual("/dev/zero", os.readlink(path))
                        else:
                            self.assertEqual(content, path.read_bytes())


if __name__ == "__main__":
    main()

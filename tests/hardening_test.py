"""Each program is built as Debian's hardening=+all builds a package:
position-independent, relocations read-only after start-up (RELRO) and all
bound at start-up (BIND_NOW); printf fortified (__printf_chk) where the
build fortifies it; a stack protector where a local is written through a
pointer or a local array lives. Where the build optimises without the
sanitizers, whose runtime loads it, it does not load the C++ runtime, whose
loading would be most of what a run costs. A static program (musl's) is
checked for what it links in of the C library instead of what it imports.
CTest names binutils' readelf; ELF files only."""
import os
import re
import subprocess
import unittest

import harness
from harness import ProgramTest, fact

READELF = os.environ.get("READELF")

# What each program must use of the C library: printf where it formats a
# number, the stack protector where a local is written through a pointer.
NEEDS = {"tax-sentence": ["printf", "__stack_chk_fail"], "tax-single": ["printf", "__stack_chk_fail"],
         "tax-lines": ["printf", "__stack_chk_fail"], "group-prompt": ["printf", "__stack_chk_fail"],
         "count-by-ten": ["printf"], "hello-loops": [], "nested-break": []}


def output(*command):
    # In the C locale: readelf translates its headings.
    return subprocess.run(command, capture_output=True, text=True, check=True, timeout=60,
                          env=dict(os.environ, LC_ALL="C")).stdout


class Hardened:
    def test_hardened(self):
        if not READELF:
            self.skipTest("readelf is not installed, or the programs are no ELF files")
        path = str(self.me.path)
        headers = output(READELF, "-hldW", path)
        problems = []
        for pattern, missing in [(r"Type:\s+DYN", "not position-independent"),
                                 (r"FLAGS_1.*PIE", "not a PIE executable"),
                                 (r"GNU_RELRO", "no RELRO segment"),
                                 (r"BIND_NOW|FLAGS_1.* NOW", "not BIND_NOW")]:
            if not re.search(pattern, headers):
                problems.append(missing)
        if (fact("optimised") == "yes" and fact("address_sanitizer") == "no"
                and re.search(r"NEEDED.*lib(std)?c\+\+", headers)):
            problems.append("loads the C++ runtime")
        # A dynamic program imports what it needs, an undefined symbol of its
        # dynamic table; a static one holds it, a defined symbol of its own.
        dynamic = "INTERP" in headers
        names = set()
        for line in output(READELF, "-W", "--dyn-syms" if dynamic else "--syms", path).splitlines():
            fields = line.split()
            if len(fields) >= 8 and fields[0].endswith(":") and (fields[6] == "UND") == dynamic:
                names.add(fields[7].split("@")[0])
        fortified = fact("fortified") == "yes"
        for need in NEEDS[self.program]:
            if need == "printf":
                if not fortified:
                    continue
                need = "__printf_chk"
            if need not in names:
                problems.append(f"does not use {need}")
        if fortified and names & {"printf", "fprintf", "sprintf", "snprintf", "vprintf"}:
            problems.append("imports an unfortified printf")
        if problems:
            self.fail(f"{self.program}: {', '.join(problems)}: the options that harden it are "
                      "CMakeLists.txt's")


for _name in harness.NAMES:
    globals()[harness.test_name(_name)] = type(harness.test_name(_name), (Hardened, ProgramTest),
                                               {"program": _name})

if __name__ == "__main__":
    unittest.main()

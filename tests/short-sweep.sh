#!/bin/sh
# Usage: short-sweep.sh BIN_DIR EXPECTED PROGRAM
# A short sweep of compare-calculators for one calculator, whole euros from
# 55900 to 56100 €, gives its lines of the report in EXPECTED: where it
# misses the exact tax. A failure names what it saw: a sweep that failed,
# answers the sweep cannot read (a changed wording), or a changed tax.
set -eu
bin=$1 expected=$2 program=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The report's first line, then the program's own lines: its line and those
# indented below it.
awk -v program="$program" '
  NR == 1 { print; next }
  /^[^ ]/ { own = index($0, program ": ") == 1 }
  own' "$expected" >"$scratch/expected"
# Expected lines without the program's own would check nothing of it.
if ! grep -q "^$program: " "$scratch/expected"; then
  echo "$expected has no line for $program: there is nothing to compare its sweep with"
  exit 1
fi
status=0
"$(dirname "$0")/../scripts/compare-calculators" --sweep 55900 56100 \
  --program "$program" "$bin" >"$scratch/report" 2>"$scratch/errors" || status=$?
if [ $status -ne 0 ]; then
  echo "The sweep of $program failed with exit status $status:"
  cat "$scratch/errors"
  exit 1
fi
if differences=$(diff -u "$scratch/expected" "$scratch/report"); then
  exit 0
fi
answered() {
  sed -n "s/^$program: answers \([0-9]*\) amount.*/\1/p" "$1"
}
was=$(answered "$scratch/expected")
now=$(answered "$scratch/report")
if [ "$was" != "$now" ]; then
  echo "The sweep read $program's tax at ${now:-none} of 201 amounts, where it read it at"
  echo "${was:-none}: at the others its answer is worded otherwise, or missing. That is no"
  echo "changed tax."
else
  echo "$program now taxes some amount from 55900 to 56100 € otherwise."
fi
echo "Its lines of the sweep's report differ from $expected (- expected, + now):"
echo "$differences"
exit 1

#!/bin/sh
# Usage: short-sweep.sh PYTHON BIN_DIR EXPECTED
# A short sweep of compare-calculators, whole euros from 55900 to 56100 €,
# gives the report in EXPECTED: where each calculator misses the exact tax.
set -eu
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$1" "$(dirname "$0")/../scripts/compare-calculators" --sweep 55900 56100 "$2" >"$report"
if ! differences=$(diff -u "$3" "$report"); then
  echo "A calculator now taxes some amount from 55900 to 56100 € otherwise: the sweep's"
  echo "report differs from $3 (- expected, + now):"
  echo "$differences"
  exit 1
fi

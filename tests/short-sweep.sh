#!/bin/sh
# Usage: short-sweep.sh PYTHON BIN_DIR EXPECTED
# A short sweep of compare-calculators, whole euros from 55900 to 56100 €,
# gives the report in EXPECTED: where each calculator misses the exact tax.
set -eu
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$1" "$(dirname "$0")/../scripts/compare-calculators" --sweep 55900 56100 "$2" >"$report"
diff -u "$3" "$report"

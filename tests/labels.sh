#!/usr/bin/env bash
# Usage: labels.sh CTEST BUILD_DIR
# Every test of the build carries a label of its kind, so that `ctest -L`
# selects it: CTest, asked for the tests without one, lists none.
set -euo pipefail
ctest=$1
build=$2
listed=$("$ctest" --test-dir "$build" -N -LE .)
unlabelled=$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$listed")
if [ -n "$unlabelled" ]; then
  echo "these tests carry no label; give each one of its kind (LABELS):" >&2
  echo "$unlabelled" >&2
  exit 1
fi
total=$("$ctest" --test-dir "$build" -N | sed -n 's/^Total Tests: //p')
if [ "${total:-0}" -eq 0 ]; then
  echo "CTest lists no test in $build: there is nothing whose labels to check" >&2
  exit 1
fi
echo "each of the $total tests carries a label"

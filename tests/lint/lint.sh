#!/usr/bin/env bash
# Usage: lint.sh format | shell | python TOOL [FILE...]
# format: every C and C++ file as clang-format (Debian's version 14, with
# .clang-format) would write it. shell: every shell script, those named *.sh
# and those whose first line names a shell, clean under shellcheck, with no
# test before && that stops nothing. python: every Python file, those named
# *.py and those whose first line names python3, clean under pyflakes.
# TOOL is clang-format, shellcheck or pyflakes3, by the path the build found
# it at. The files are the FILEs, or else the project's own, as git lists
# them (GIT names git), but for tests/lint/fixtures/, whose files are each
# wrong on purpose.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ $# -lt 2 ]; then
  echo "usage: lint.sh format | shell | python TOOL [FILE...]" >&2
  exit 2
fi
kind=$1
tool=$2
shift 2
case $kind in
  format) named='\.(cpp|hpp|c)$' first_line='^$.' ;;
  shell) named='\.sh$' first_line='^#!.*(ba|z|da)?sh( |$)' ;;
  python) named='\.py$' first_line='^#!.*python3( |$)' ;;
  *)
    echo "usage: lint.sh format | shell | python TOOL [FILE...]" >&2
    exit 2
    ;;
esac
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  while IFS= read -r -d '' file; do
    if [[ $file =~ $named ]] || head -n 1 "$file" | grep -Eq "$first_line"; then
      files+=("$file")
    fi
  done < <("${GIT:-git}" ls-files -z -- . ':!:tests/lint/fixtures/')
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "lint.sh $kind: no file to check" >&2
  exit 1
fi

case $kind in
  format)
    "$tool" --dry-run --Werror "${files[@]}"
    echo "clang-format: ${#files[@]} C and C++ files, formatted"
    ;;
  shell)
    "$tool" "${files[@]}"
    # Under set -e a false test before && stops nothing, and shellcheck lets
    # it pass: a check written so can never fail. It is written with if, or
    # with || and a failure.
    if grep -nE '^[[:space:]]*(\[\[?|test)[[:space:]].*(\]\]?|[^|])[[:space:]]*&&' "${files[@]}"; then
      echo "a test before && above stops nothing under set -e: write it with if" >&2
      exit 1
    fi
    echo "shellcheck: ${#files[@]} shell scripts, clean, and no test before && that stops nothing"
    ;;
  python)
    "$tool" "${files[@]}"
    echo "pyflakes: ${#files[@]} Python files, clean"
    ;;
esac

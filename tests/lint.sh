#!/usr/bin/env bash
# Usage: lint.sh format | shell
# format: every C and C++ file of the project as clang-format (Debian's
# version 14, with .clang-format) would write it. shell: every shell script
# of the project, those named *.sh and those whose first line names a shell,
# clean under shellcheck. Exits 77 (skipped) where the tool or git, which
# lists the project's files, is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1-} in
  format) tool=clang-format ;;
  shell) tool=shellcheck ;;
  *)
    echo "usage: lint.sh format | shell" >&2
    exit 2
    ;;
esac
for needed in git "$tool"; do
  if ! command -v "$needed" >/dev/null; then
    echo "$needed is not installed: no $1 check" >&2
    exit 77
  fi
done
if [ "$1" = format ]; then
  git ls-files -z -- ':/*.cpp' ':/*.hpp' ':/*.c' | xargs -0 clang-format --dry-run --Werror
  echo "every C and C++ file is formatted"
  exit 0
fi
scripts=()
while IFS= read -r -d '' file; do
  if [[ $file == *.sh ]] || head -n 1 "$file" | grep -Eq '^#!.*(ba|z|da)?sh( |$)'; then
    scripts+=("$file")
  fi
done < <(git ls-files -z)
shellcheck "${scripts[@]}"
# Under set -e a false test before && stops nothing, and shellcheck lets it
# pass: a check written so can never fail. It is written with if, or with
# || and a failure.
if grep -nE '^[[:space:]]*(\[\[?|test)[[:space:]].*(\]\]?|[^|])[[:space:]]*&&' "${scripts[@]}"; then
  echo "a test before && above stops nothing under set -e: write it with if" >&2
  exit 1
fi
echo "shellcheck: ${#scripts[@]} shell scripts, clean, and no test before && that stops nothing"

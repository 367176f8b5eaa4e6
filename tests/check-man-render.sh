#!/usr/bin/env bash
# Usage: check-man-render.sh VERSION RENDERER TOOL PAGE...
# Renders each page as man shows it, with RENDERER: groff as -mdoc (which
# loads the page macros first), man-db's man itself, with groff's warnings
# on (it renders as nroff -mandoc, which loads them only at .Dd), or mandoc
# (macOS's and the BSDs'). Fails on any warning, on a header or footer that
# names BSD, which groff writes when a page does not say otherwise, and on a
# footer that does not name this project at VERSION, the version the build
# declares, which each page's .Os line must give. TOOL is the renderer's
# program, by the path the build found it at: groff, man or mandoc.
set -euo pipefail
version=$1
renderer_name=$2
tool=$3
shift 3

status=0
fail() {
  echo "$1: $2" >&2
  status=1
}

for page in "$@"; do
  grep -qxF ".Os Einkommensteuer $version" "$page" ||
    fail "$(basename "$page")" "its .Os line does not give version $version, the build's"
done
if [ $status -ne 0 ]; then
  exit $status
fi

case $renderer_name in
  groff) renderers=("-mdoc -Tutf8 -ww") ;;
  # man-db's man, as Linux has it; other systems' man may take no -l.
  # --warnings=w gives groff -ww.
  man-db) renderers=("-l --warnings=w") ;;
  mandoc) renderers=("-T utf8 -W warning") ;;
  *)
    echo "check-man-render.sh: no renderer $renderer_name: groff, man-db or mandoc" >&2
    exit 2
    ;;
esac

# Each render is checked with the shell's own tests, not a grep apiece,
# which took most of the time of this check.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for page in "$@"; do
  name=${page##*/}
  for options in "${renderers[@]}"; do
    renderer="${tool##*/} $options"
    ended=0
    # man-db confines each program of its pipeline with seccomp, whose
    # setup took a third of each render, and changes nothing it renders.
    # shellcheck disable=SC2086 # the options are words of their own
    text=$(MANWIDTH=80 MAN_DISABLE_SECCOMP=1 "$tool" $options "$page" 2>"$errors") ||
      ended=$?
    # Bold and underline are overstrikes: drop each character before a backspace.
    text=${text//?$'\b'/}
    said=$(<"$errors")
    # A renderer that fails is the tool's failure, named as such, not the
    # page's.
    if [ $ended -gt 128 ]; then
      fail "$name" "the tool $renderer was ended by signal $((ended - 128)): ${said:-it said nothing}"
      continue
    elif [ $ended -ne 0 ]; then
      fail "$name" "the tool $renderer exited with status $ended: ${said:-it said nothing}"
      continue
    elif [ -z "$text" ]; then
      fail "$name" "the tool $renderer wrote nothing: ${said:-it said nothing}"
      continue
    fi
    if [ -n "$said" ]; then
      fail "$name" "$renderer warns: $said"
    fi
    # The first and the last line that is not empty.
    header=
    footer=
    while IFS= read -r line; do
      if [ -n "$line" ]; then
        header=${header:-$line}
        footer=$line
      fi
    done <<<"$text"
    if [[ $header == *BSD* ]]; then
      fail "$name" "$renderer header: $header"
    fi
    if [[ $footer == *BSD* || $footer != *"Einkommensteuer $version"* ]]; then
      fail "$name" "$renderer footer: $footer"
    fi
  done
done
if [ $status -ne 0 ]; then
  exit $status
fi
echo "every page renders without a warning under ${renderers[*]}"

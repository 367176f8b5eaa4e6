#!/usr/bin/env bash
# Usage: man-render.sh VERSION PAGE...
# Renders each page as man shows it: with man-db's man itself where it is,
# with groff as man-db runs it (nroff -mandoc, which loads the page macros
# only at .Dd) and as -mdoc (which loads them first), and with mandoc
# (macOS's and the BSDs'). Fails on any warning, on a header or footer that
# names BSD, which groff writes when a page does not say otherwise, and on a
# footer that does not name this project at VERSION, the version the build
# declares, which each page's .Os line must give. A renderer that is missing, as
# groff is on macOS, is named and the check exits 77 (skipped) once the
# others have passed.
set -euo pipefail
version=$1
shift

status=0
fail() {
  echo "$1: $2" >&2
  status=1
}

for page in "$@"; do
  grep -qxF ".Os Einkommensteuer $version" "$page" ||
    fail "$(basename "$page")" "its .Os line does not give version $version, the build's"
done
[ $status -eq 0 ] || exit $status

renderers=()
missing=()
if command -v groff >/dev/null; then
  renderers+=("groff -mandoc -Tutf8 -ww" "groff -mdoc -Tutf8 -ww")
else
  missing+=(groff)
fi
# man-db's man, as Linux has it; other systems' man may take no -l.
if [ "$(uname -s)" = Linux ] && command -v man >/dev/null; then
  renderers+=("man -l")
else
  missing+=(man-db)
fi
command -v mandoc >/dev/null && renderers+=("mandoc -T utf8 -W warning") || missing+=(mandoc)
if [ ${#renderers[@]} -eq 0 ]; then
  echo "none of groff, man and mandoc is installed: the pages are not rendered" >&2
  exit 77
fi

# The tools run subprograms of their own, which they find through PATH;
# bash finds the tools without it, but does not pass its own default on.
unset_path=
env | grep -q '^PATH=' || unset_path=', with PATH unset'
for page in "$@"; do
  name=$(basename "$page")
  for renderer in "${renderers[@]}"; do
    errors=$(mktemp)
    ended=0
    text=$(MANWIDTH=80 $renderer "$page" 2>"$errors") || ended=$?
    # Bold and underline are overstrikes: drop each character before a backspace.
    text=${text//?$'\b'/}
    said=$(cat "$errors")
    rm -f "$errors"
    # A renderer that fails is the tool's failure, named as such, not the
    # page's.
    if [ $ended -gt 128 ]; then
      fail "$name" "the tool $renderer was ended by signal $((ended - 128))$unset_path: ${said:-it said nothing}"
      continue
    elif [ $ended -ne 0 ]; then
      fail "$name" "the tool $renderer exited with status $ended$unset_path: ${said:-it said nothing}"
      continue
    elif [ -z "$text" ]; then
      fail "$name" "the tool $renderer wrote nothing$unset_path: ${said:-it said nothing}"
      continue
    fi
    [ -n "$said" ] && fail "$name" "$renderer warns: $said"
    header=$(grep -m1 . <<<"$text" || true)
    footer=$(grep . <<<"$text" | tail -n 1 || true)
    grep -q BSD <<<"$header" && fail "$name" "$renderer header: $header"
    grep -q BSD <<<"$footer" && fail "$name" "$renderer footer: $footer"
    grep -qF "Einkommensteuer $version" <<<"$footer" || fail "$name" "$renderer footer: $footer"
  done
done
[ $status -eq 0 ] || exit $status
if [ ${#missing[@]} -gt 0 ]; then
  echo "${missing[*]} is not installed: the pages are not rendered with it" >&2
  exit 77
fi
echo "every page renders without a warning under ${renderers[*]}"

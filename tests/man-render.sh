#!/usr/bin/env bash
# Usage: man-render.sh PAGE...
# Renders each page as man shows it, with groff (man-db's renderer) and with
# mandoc (macOS's and the BSDs'), and fails on any warning and on a header
# or footer that names BSD, which groff writes when a page does not say
# otherwise. A renderer that is missing, as groff is on macOS, is named and
# the check exits 77 (skipped) once the other has passed.
set -euo pipefail

renderers=()
missing=()
command -v groff >/dev/null && renderers+=("groff -mdoc -Tutf8 -ww") || missing+=(groff)
command -v mandoc >/dev/null && renderers+=("mandoc -T utf8 -W warning") || missing+=(mandoc)
if [ ${#renderers[@]} -eq 0 ]; then
  echo "neither groff nor mandoc is installed: the pages are not rendered" >&2
  exit 77
fi

status=0
fail() {
  echo "$1: $2" >&2
  status=1
}

for page in "$@"; do
  name=$(basename "$page")
  for renderer in "${renderers[@]}"; do
    errors=$(mktemp)
    text=$($renderer "$page" 2>"$errors") || true
    # Bold and underline are overstrikes: drop each character before a backspace.
    text=${text//?$'\b'/}
    [ -s "$errors" ] && fail "$name" "${renderer%% *} warns: $(cat "$errors")"
    rm -f "$errors"
    header=$(grep -m1 . <<<"$text")
    footer=$(grep . <<<"$text" | tail -n 1)
    grep -q BSD <<<"$header" && fail "$name" "${renderer%% *} header: $header"
    grep -q BSD <<<"$footer" && fail "$name" "${renderer%% *} footer: $footer"
  done
done
[ $status -eq 0 ] || exit $status
if [ ${#missing[@]} -gt 0 ]; then
  echo "${missing[*]} is not installed: the pages are not rendered with it" >&2
  exit 77
fi
echo "$# pages render without a warning under groff and mandoc"

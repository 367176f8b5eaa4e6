#!/usr/bin/env bash
# Usage: man-render.sh PAGE...
# Renders each page as man shows it, with groff (man-db's renderer) and with
# mandoc (macOS's and the BSDs'), and fails on any warning and on a header
# or footer that names BSD, which groff writes when a page does not say
# otherwise. Exits 77 (skipped) where either renderer is missing.
set -euo pipefail

for renderer in groff mandoc; do
  if ! command -v "$renderer" >/dev/null; then
    echo "$renderer is not installed: the pages cannot be rendered with it" >&2
    exit 77
  fi
done

status=0
fail() {
  echo "$1: $2" >&2
  status=1
}

for page in "$@"; do
  name=$(basename "$page")
  for renderer in "groff -mdoc -Tutf8 -ww" "mandoc -T utf8 -W warning"; do
    errors=$(mktemp)
    # Bold and underline are overstrikes: drop each character before a backspace.
    text=$($renderer "$page" 2>"$errors" | sed 's/.\x08//g') || true
    [ -s "$errors" ] && fail "$name" "${renderer%% *} warns: $(cat "$errors")"
    rm -f "$errors"
    header=$(grep -m1 . <<<"$text")
    footer=$(grep . <<<"$text" | tail -n 1)
    grep -q BSD <<<"$header" && fail "$name" "${renderer%% *} header: $header"
    grep -q BSD <<<"$footer" && fail "$name" "${renderer%% *} footer: $footer"
  done
done
[ $status -eq 0 ] && echo "$# pages render without a warning under groff and mandoc"
exit $status

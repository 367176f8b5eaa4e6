# Entries of CI's cache in the user's cache folder, shared by every CI run
# on the machine, also by runs at the same time: sourced by .ci/gtest and
# .ci/zig/install. An entry is a folder made aside and renamed into place,
# never changed after, and never removed while whole, since another run may
# be building against it. Its stamp, written last, lists every file of it
# with its size: an entry is taken only where the stamp is there and every
# file it lists is there with that size.

STAMP=.whole-entry

# The files of the folder $1 with their sizes, one a line, leaving out the
# stamp and the subfolder $2 if given (a cache of a tool's own that grows as
# it is used).
entry_files() {
  (
    cd "$1" || exit
    if [ -n "${2-}" ]; then
      find . -path "./$2" -prune -o -type f ! -name "$STAMP" -printf '%s %P\n'
    else
      find . -type f ! -name "$STAMP" -printf '%s %P\n'
    fi | LC_ALL=C sort
  )
}

# Writes the stamp of the folder $1, leaving out its subfolder $2 if given.
entry_stamp() {
  local files
  files=$(entry_files "$1" "${2-}")
  printf '%s\n' "$files" >"$1/$STAMP"
}

# Succeeds where the entry $1 is whole (leaving out its subfolder $2, as its
# stamp does); otherwise sets `damage` to what is wrong with it.
entry_whole() {
  damage=
  if [ ! -f "$1/$STAMP" ]; then
    damage="it has no stamp, so it was never finished"
    return 1
  fi
  local now
  now=$(entry_files "$1" "${2-}")
  if [ "$now" != "$(cat "$1/$STAMP")" ]; then
    damage="its files differ from its stamp: $(diff <(cat "$1/$STAMP") <(echo "$now") |
      grep -m1 '^[<>]' || true)"
    return 1
  fi
}

# Puts the finished folder $1 in place as the entry $2 and prints where it
# is. A damaged entry there is first moved aside and removed; a whole one
# that another run has put there meanwhile is taken instead, and $1 removed.
entry_place() {
  local work=$1 entry=$2 aside
  if [ -e "$entry" ] && ! entry_whole "$entry" "${3-}"; then
    aside=$(mktemp -d "$(dirname "$entry")/.damaged.XXXXXX")
    mv -T "$entry" "$aside/entry" 2>/dev/null || true
    rm -rf "$aside"
  fi
  if ! mv -T "$work" "$entry" 2>/dev/null; then
    rm -rf "$work"
    entry_whole "$entry" "${3-}" || {
      echo "the cache entry $entry was put in place by another run, and is damaged: $damage" >&2
      return 1
    }
  fi
}

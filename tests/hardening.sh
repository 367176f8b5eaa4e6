#!/usr/bin/env bash
# Usage: hardening.sh FORTIFIED BIN_DIR PROGRAM...
# Checks each program as Debian's hardening=+all would build it: position-
# independent, relocations read-only after start-up (RELRO) and all bound at
# start-up (BIND_NOW); printf fortified (__printf_chk) where the build
# fortifies it (FORTIFIED is yes); a stack protector where a local is written
# through a pointer or a local array lives. A static program is checked for
# what it links in of the C library instead of what it imports.
# ELF files only. READELF and NM name the tools, by the paths the build
# found them at.
set -euo pipefail
fortified=$1
bin=$2
shift 2
programs=("$@")
readelf=${READELF:?READELF names readelf}
nm=${NM:?NM names nm}

status=0
fail() {
  echo "$1: $2" >&2
  status=1
}

# The library functions a program must import: printf where it formats a
# number, the stack protector where a local is written through a pointer.
# A program not named here fails: what it must import is not known.
needs() {
  case $1 in
    tax-sentence | tax-single | tax-lines | group-prompt) echo printf __stack_chk_fail ;;
    count-by-ten) echo printf ;;
    hello-loops | nested-break) ;;
    *) return 1 ;;
  esac
}

for program in "${programs[@]}"; do
  if ! needs "$program" >/dev/null; then
    fail "$program" "hardening.sh does not say what it must import"
    continue
  fi
  file=$bin/$program
  "$readelf" -h "$file" | grep -Eq 'Type: +DYN' || fail "$program" "not position-independent"
  "$readelf" -d "$file" | grep -Eq 'FLAGS_1.*PIE' || fail "$program" "not a PIE executable"
  "$readelf" -lW "$file" | grep -q GNU_RELRO || fail "$program" "no RELRO segment"
  "$readelf" -d "$file" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$program" "not BIND_NOW"
  if "$readelf" -lW "$file" | grep -q 'INTERP'; then
    imports=$("$nm" -D --undefined-only "$file" | awk '{ print $2 }' | sed 's/@.*//')
  else
    # A static program (a static PIE, as musl's are linked) imports nothing:
    # what it needs of the C library is linked into it.
    imports=$("$nm" --defined-only "$file" | awk '{ print $3 }')
  fi
  for need in $(needs "$program"); do
    if [ "$need" = printf ]; then
      [ "$fortified" = yes ] || continue
      need=__printf_chk
    fi
    grep -qx "$need" <<<"$imports" || fail "$program" "does not use $need"
  done
  if [ "$fortified" = yes ] && grep -Eqx '(f|s|sn|v)?printf' <<<"$imports"; then
    fail "$program" "imports an unfortified printf"
  fi
done
if [ $status -eq 0 ]; then
  echo "all programs hardened"
fi
exit $status

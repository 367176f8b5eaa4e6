#!/usr/bin/env bash
# Usage: check-hardening.sh BUILD_FACTS PROGRAM_FILE
# Checks a program as Debian's hardening=+all would build it: position-
# independent, relocations read-only after start-up (RELRO) and all bound at
# start-up (BIND_NOW); printf fortified (__printf_chk) where the build
# fortifies it; a stack protector where a local is written through a pointer
# or a local array lives. And where the build optimises without the
# sanitizers, whose runtime loads it, it does not load the C++ runtime.
# BUILD_FACTS, built as the programs are, says what the compiler did. A
# static program is checked for what it links in of the C library instead
# of what it imports. ELF files only. READELF and NM name the tools.
set -euo pipefail
facts=$("$1")
file=$2
fact() {
  local line
  while read -r line; do
    if [ "${line%% *}" = "$1" ]; then
      echo "${line#* }"
      return
    fi
  done <<<"$facts"
}
fortified=$(fact fortified)
runtime_free=no
if [ "$(fact optimised)" = yes ] && [ "$(fact address_sanitizer)" = no ]; then
  runtime_free=yes
fi
program=$(basename "$file")
readelf=${READELF:?READELF names readelf}
nm=${NM:?NM names nm}

status=0
fail() {
  echo "$program: $1" >&2
  status=1
}

# The library functions a program must import: printf where it formats a
# number, the stack protector where a local is written through a pointer.
case $program in
  tax-sentence | tax-single | tax-lines | group-prompt) needs="printf __stack_chk_fail" ;;
  count-by-ten) needs="printf" ;;
  *) needs= ;;
esac

# The header, the program headers and the dynamic section, read once.
elf=$("$readelf" -hldW "$file")
[[ $elf =~ Type:\ +DYN ]] || fail "not position-independent"
[[ $elf =~ FLAGS_1[^$'\n']*PIE ]] || fail "not a PIE executable"
[[ $elf == *GNU_RELRO* ]] || fail "no RELRO segment"
[[ $elf =~ BIND_NOW|FLAGS_1[^$'\n']*\ NOW ]] || fail "not BIND_NOW"
if [ "$runtime_free" = yes ] && [[ $elf =~ NEEDED[^$'\n']*lib(std)?c\+\+ ]]; then
  fail "loads the C++ runtime"
fi
if [[ $elf == *INTERP* ]]; then
  imports=$("$nm" -D --undefined-only "$file")
else
  # A static program (a static PIE, as musl's are linked) imports nothing:
  # what it needs of the C library is linked into it.
  imports=$("$nm" --defined-only "$file")
fi
# Each symbol's name alone, without its version: "__printf_chk@GLIBC_2.3.4".
names=$'\n'
while read -r -a fields; do
  symbol=${fields[${#fields[@]} - 1]}
  names+="${symbol%%@*}"$'\n'
done <<<"$imports"
for need in $needs; do
  if [ "$need" = printf ]; then
    [ "$fortified" = yes ] || continue
    need=__printf_chk
  fi
  [[ $names == *$'\n'"$need"$'\n'* ]] || fail "does not use $need"
done
if [ "$fortified" = yes ] && [[ $names =~ $'\n'(f|s|sn|v)?printf$'\n' ]]; then
  fail "imports an unfortified printf"
fi
if [ $status -eq 0 ]; then
  echo "$program: hardened$([ "$runtime_free" = no ] || echo ', without the C++ runtime')"
fi
exit $status

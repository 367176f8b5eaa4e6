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
# of what it imports. ELF files only. READELF names the tool.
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
program=${file##*/}
readelf=${READELF:?READELF names readelf}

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

# The header, the program headers, the dynamic section and the symbol
# tables, read once: nm would load binutils' plugins, which took most of
# this check's time. In the C locale: readelf translates its headings.
elf=$(LC_ALL=C "$readelf" -hldsW "$file")
headers=${elf%%Symbol table*}
[[ $headers =~ Type:\ +DYN ]] || fail "not position-independent"
[[ $headers =~ FLAGS_1[^$'\n']*PIE ]] || fail "not a PIE executable"
[[ $headers == *GNU_RELRO* ]] || fail "no RELRO segment"
[[ $headers =~ BIND_NOW|FLAGS_1[^$'\n']*\ NOW ]] || fail "not BIND_NOW"
if [ "$runtime_free" = yes ] && [[ $headers =~ NEEDED[^$'\n']*lib(std)?c\+\+ ]]; then
  fail "loads the C++ runtime"
fi
# What a program imports: the undefined symbols of its dynamic table. A
# static program (a static PIE, as musl's are linked) imports nothing: what
# it needs of the C library is linked into it, a defined symbol of its own
# table. Each name alone, without its version: "__printf_chk@GLIBC_2.3.4".
if [[ $headers == *INTERP* ]]; then
  table=.dynsym wanted=imported
else
  table=.symtab wanted=defined
fi
names=$'\n'
in_table=no
while read -r -a fields; do
  if [ "${fields[0]-}" = Symbol ]; then
    in_table=no
    if [ "${fields[2]}" = "'$table'" ]; then
      in_table=yes
    fi
  elif [ $in_table = yes ] && [ ${#fields[@]} -ge 8 ]; then
    if [ "${fields[6]}" = UND ]; then
      kind=imported
    else
      kind=defined
    fi
    if [ $kind = $wanted ]; then
      names+="${fields[7]%%@*}"$'\n'
    fi
  fi
done <<<"${elf:${#headers}}"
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

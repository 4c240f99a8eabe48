#!/bin/sh
# Writes a linker dynamic list (ld --dynamic-list) naming every global symbol that LIBRARY
# defines: the program linked with it exports those of them it defines too, and no others.
# usage: dynamic_list.sh LIBRARY OUT
set -eu
tmp="$2.tmp"
{
  echo "{"
  nm -D --defined-only --format=posix "$1" | awk '$2 ~ /^[TtWwVvDdBbRru]$/ { print "  " $1 ";" }'
  echo "};"
} >"$tmp"
mv "$tmp" "$2"

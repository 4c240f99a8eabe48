#!/bin/sh
# Every test of a build has a name that says which case it is, so a failing case can be run
# again alone with `ctest -R`: no parameterised case is named by its raw bytes
# ("32-byte object <6B-07 ...>", which changes with every build) or by its bare index ("/3").
# usage: check_test_names.sh BUILD_DIR
set -u
names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "FAIL: ctest -N in $1 lists no test" >&2; exit 1; }
bad=$(printf '%s\n' "$names" | grep -E 'byte object|GetParam|/[0-9]+$|[^[:print:]]')
if [ -n "$bad" ]; then
  echo "FAIL: test names that do not name their case (give the test a name generator):" >&2
  printf '%s\n' "$bad" | head -n 20 >&2
  exit 1
fi

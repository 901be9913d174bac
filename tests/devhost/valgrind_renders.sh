#!/usr/bin/env bash
# Valgrind's memcheck over devhost and the plug-in it loads: the demo (the
# built-in layer rendered and previewed) and one render that fails (every
# job buffer refused, so the plug-in's out-of-memory path runs). Any error,
# or memory lost for good, fails.
#
#   tests/devhost/valgrind_renders.sh DEVHOST
set -euo pipefail
devhost=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

memcheck() {
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
    --quiet "$devhost" "$@"
}

failures=0
if ! memcheck demo . >demo.out 2>demo.err; then
  echo "memcheck: devhost demo:" >&2
  cat demo.err >&2
  failures=$((failures + 1))
fi
set +e
memcheck render demo.png failed.png --refuse-handles-over 1000 >render.out 2>render.err
status=$?
set -e
# Exit 1 with the plug-in's message, and no report from memcheck (the
# notes and warnings devhost writes beside it aside).
if [ "$status" -ne 1 ] ||
  [ "$(grep -Evc '^(note|warning): ' render.err)" -ne 1 ] ||
  ! grep -q "Not enough memory to create blur" render.err; then
  echo "memcheck: the failing render (exit $status):" >&2
  cat render.err >&2
  failures=$((failures + 1))
fi
echo "valgrind memcheck: demo and a failing render, $failures failures"
[ "$failures" -eq 0 ]

#!/bin/bash
# One short protocol session under valgrind's memcheck: start-up, a game with
# searches and a ponder search, an illegal and an unknown line, take-backs, a
# set-up position, an analysis, a new game in analyze mode, quit. Fails on any
# memory error or leak valgrind finds, or when the session did not run through.
#
#   tests/valgrind_session.sh ENGINE [LOG]
#
# Exit status 0 pass, 1 fail, 77 skipped (no valgrind; a failure when CI is set).
set -uo pipefail

engine="${1:-}"
[ -n "$engine" ] && [ -x "$engine" ] || { echo "usage: $0 ENGINE [LOG]" >&2; exit 1; }
log="${2:-$(mktemp /tmp/mirefold-valgrind-XXXXXX.log)}"
# The engine runs in a scratch directory (no book there), so both paths are made absolute.
engine="$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")"
mkdir -p "$(dirname "$log")" && log="$(cd "$(dirname "$log")" && pwd)/$(basename "$log")"
if ! command -v valgrind >/dev/null; then
  echo "valgrind session: valgrind not installed (tools/setup.sh installs it)"
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Depth 4 keeps each search short under valgrind; "time 100" bounds the
# analysis (it does not poll the input) to a fraction of a second. The engine
# plays black; after its reply to e2e4 it ponders to depth 4, then d2d4 comes.
cat >"$work/session" <<'EOF'
xboard
protover 2
new
sd 4
post
hard
e2e4
d2d4
easy
e7e5
bogus
force
undo
remove
setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
go
time 100
analyze
.
exit
new
quit
EOF

(cd "$work" && valgrind --error-exitcode=1 --leak-check=full --log-file="$log" "$engine" \
   <"$work/session" >"$work/out" 2>"$work/err")
status=$?

fail=0
[ $status -eq 0 ] || { echo "FAIL: valgrind or the engine ended with status $status"; fail=1; }
grep -q '^feature .*done=1' "$work/out" || { echo "FAIL: no feature line"; fail=1; }
[ "$(grep -c '^[0-9]*\. \.\.\. ' "$work/out")" -ge 3 ] || { echo "FAIL: fewer than three moves announced"; fail=1; }
grep -q 'ERROR SUMMARY: 0 errors' "$log" || { echo "FAIL: valgrind reports errors"; fail=1; }
if [ $fail -ne 0 ]; then
  echo "--- engine output"; cat "$work/out"; echo "--- engine errors"; cat "$work/err"
  echo "--- valgrind log ($log)"; cat "$log"
else
  grep -E 'ERROR SUMMARY|in use at exit|definitely lost' "$log" | sed 's/^==[0-9]*== //'
  echo "valgrind session: passed"
fi
exit $fail

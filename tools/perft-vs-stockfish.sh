#!/bin/bash
# Move-generation speed beside Debian's Stockfish: the same two perft runs with
# build/mirefold-perft and with "go perft", node counts checked against each
# other and against the published values, speeds in Mnps and their ratio.
#
#   tools/perft-vs-stockfish.sh [-r REPEATS] [-b BUILD_DIR] [-s STOCKFISH]
#
#   -r N   run each program N times and keep the fastest run (default 1)
#   -b DIR build directory holding mirefold-perft (default build)
#   -s CMD the Stockfish program (default: stockfish on PATH or in /usr/games)
#
# Times are wall-clock times of the whole process (date +%s%N around it).
# Stockfish spends a fixed start-up (network and hash set-up) before it counts;
# that is measured once with "isready" alone and taken off its times. Where
# mirefold-perft prints its own "time S", that is used for its speed.
# Exit status: 0 when all counts agree, 1 on a count mismatch, 2 on set-up errors.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export PATH="$PATH:/usr/games"

repeats=1
build=build
stockfish=""
while [ $# -gt 0 ]; do
  case "$1" in
    -r) repeats="$2"; shift 2 ;;
    -b) build="$2"; shift 2 ;;
    -s) stockfish="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "perft-vs-stockfish: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$repeats" in ''|*[!0-9]*|0) echo "perft-vs-stockfish: -r needs a positive number" >&2; exit 2 ;; esac

[ -n "$stockfish" ] || stockfish="$(command -v stockfish || true)"
if [ -z "$stockfish" ]; then
  echo "perft-vs-stockfish: stockfish not found (tools/setup.sh installs it)" >&2
  exit 2
fi

# Brought up to date in a CMake build directory; a bare directory with a
# mirefold-perft in it is used as it is.
perft="$build/mirefold-perft"
if [ -f "$build/CMakeCache.txt" ] || [ ! -x "$perft" ]; then
  out=$({ [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release; } 2>&1 &&
        cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target mirefold-perft 2>&1) || {
    echo "$out" >&2; echo "perft-vs-stockfish: building mirefold-perft failed" >&2; exit 2; }
fi

kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
# name | depth | FEN ("" = start position) | published node count
cases=("start|6||119060324"
       "kiwipete|5|$kiwipete|193690690")

now_ns() { date +%s%N; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Runs "$@" with stdin from file $in, output to $tmp/out; prints the wall time in ns.
timed() {
  local in="$1"; shift
  local s e
  s=$(now_ns)
  "$@" <"$in" >"$tmp/out" 2>&1
  local rc=$?
  e=$(now_ns)
  [ $rc -eq 0 ] || { echo "perft-vs-stockfish: '$*' exited with $rc" >&2; cat "$tmp/out" >&2; return 1; }
  echo $((e - s))
}

# The node count of a mirefold-perft run: the number after the last "nodes",
# else the largest number printed.
mirefold_nodes() {
  local n
  n=$(grep -oiE 'nodes[^0-9]*[0-9]+' "$1" | tail -n1 | grep -oE '[0-9]+$')
  [ -n "$n" ] || n=$(grep -oE '\b[0-9]+\b' "$1" | sort -n | tail -n1)
  echo "$n"
}
# Its own time in seconds, if it prints one ("time 1.234" or "time: 1.234 s").
mirefold_time() {
  grep -oiE '\btime[^0-9a-z]*[0-9]+(\.[0-9]+)?' "$1" | tail -n1 | grep -oE '[0-9]+(\.[0-9]+)?$'
}

echo isready > "$tmp/ready.in"; echo quit >> "$tmp/ready.in"
sf_start=""
for _ in $(seq "$repeats"); do
  t=$(timed "$tmp/ready.in" "$stockfish") || exit 2
  { [ -z "$sf_start" ] || [ "$t" -lt "$sf_start" ]; } && sf_start=$t
done
sf_version=$(head -n1 "$tmp/out")

printf '%s\nstockfish start-up: %.3f s (taken off its times)\n\n' "$sf_version" "$(awk -v t="$sf_start" 'BEGIN{print t/1e9}')"
printf '%-9s %5s %11s | %9s %8s %8s | %9s %8s %8s | %6s\n' \
  position depth nodes "mf wall" "mf time" "mf Mnps" "sf wall" "sf net" "sf Mnps" ratio
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name depth fen expect <<<"$c"
  : > "$tmp/empty.in"
  if [ -n "$fen" ]; then
    printf 'position fen %s\ngo perft %s\nquit\n' "$fen" "$depth" > "$tmp/sf.in"
    args=("$depth" "$fen")
  else
    printf 'position startpos\ngo perft %s\nquit\n' "$depth" > "$tmp/sf.in"
    args=("$depth")
  fi

  mf_best=""; mf_own=""; mf_nodes=""
  for _ in $(seq "$repeats"); do
    t=$(timed "$tmp/empty.in" "$perft" "${args[@]}") || exit 2
    if [ -z "$mf_best" ] || [ "$t" -lt "$mf_best" ]; then
      mf_best=$t
      mf_own=$(mirefold_time "$tmp/out")
      mf_nodes=$(mirefold_nodes "$tmp/out")
      cp "$tmp/out" "$tmp/mf-$name.out"
    fi
  done
  sf_best=""; sf_nodes=""
  for _ in $(seq "$repeats"); do
    t=$(timed "$tmp/sf.in" "$stockfish") || exit 2
    if [ -z "$sf_best" ] || [ "$t" -lt "$sf_best" ]; then
      sf_best=$t
      sf_nodes=$(grep -oE 'Nodes searched: [0-9]+' "$tmp/out" | grep -oE '[0-9]+$')
    fi
  done

  # Speeds and ratio in one awk: Mirefold uses its own time when it gave one.
  read -r mf_wall_s mf_s mf_mnps sf_wall_s sf_net_s sf_mnps ratio < <(awk \
    -v n="${mf_nodes:-0}" -v sn="${sf_nodes:-0}" -v mw="$mf_best" -v own="${mf_own:-}" \
    -v sw="$sf_best" -v st="$sf_start" 'BEGIN {
      mw /= 1e9; sw /= 1e9; st /= 1e9
      mt = (own != "" && own > 0) ? own : mw
      sn_t = sw - st; if (sn_t <= 0) sn_t = sw
      mm = n / mt / 1e6; sm = sn / sn_t / 1e6
      printf "%.3f %.3f %.2f %.3f %.3f %.2f %.3f\n", mw, mt, mm, sw, sn_t, sm, (sm > 0 ? mm / sm : 0)
    }')
  printf '%-9s %5s %11s | %8ss %7ss %8s | %8ss %7ss %8s | %6s\n' \
    "$name" "$depth" "${mf_nodes:-?}" "$mf_wall_s" "$mf_s" "$mf_mnps" "$sf_wall_s" "$sf_net_s" "$sf_mnps" "$ratio"

  if [ "$mf_nodes" != "$expect" ] || [ "$sf_nodes" != "$expect" ]; then
    echo "  MISMATCH at $name depth $depth: mirefold ${mf_nodes:-none}, stockfish ${sf_nodes:-none}, published $expect" >&2
    sed 's/^/  mirefold-perft: /' "$tmp/mf-$name.out" | tail -n 20 >&2
    status=1
  fi
done
echo
echo "mf = build/mirefold-perft, sf = stockfish; ratio = mirefold Mnps / stockfish Mnps"
exit $status

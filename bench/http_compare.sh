#!/usr/bin/env bash
# Compares bench_http of this checkout with the same benchmark built on the HTTP
# service of another revision (default: main), in one run: both are built in
# Release, then run alternately ROUNDS times (default 5), and the medians and ranges
# of each request's time are printed side by side.
#   bench/http_compare.sh [REVISION] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
base="${1:-main}"
rounds="${2:-5}"
testdata="$("$root/scripts/testdata")"
work="$(mktemp -d "${TMPDIR:-/tmp}/qb-http-compare-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The other revision's sources with this checkout's benchmark files.
mkdir -p "$work/base-src"
git -C "$root" archive "$base" | tar -x -C "$work/base-src"
cp "$root/bench/net.cmake" "$root/bench/http_bench.cpp" "$work/base-src/bench/"
# A revision from before the HTTP benchmark needs its part added to the list.
if ! grep -Eq '^foreach\(part .*\bnet\b' "$work/base-src/bench/CMakeLists.txt"; then
  sed -i 's/^foreach(part \(.*\))$/foreach(part \1 net)/' "$work/base-src/bench/CMakeLists.txt"
fi

build() {  # source dir, build dir
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_TESTS=OFF -DQB_BENCH=ON \
    -DQB_TESTDATA="$testdata" >/dev/null
  ninja -C "$2" -j 4 bench_http >/dev/null
}
build "$work/base-src" "$work/base"
build "$root" "$work/this"

for ((i = 1; i <= rounds; i++)); do
  for side in base this; do
    "$work/$side/bench/bench_http" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
      awk -F, -v side="$side" '/^"BM_ShowRequests/ { print side, $3, $11, $12, $13 }' >>"$work/results"
  done
done

# Columns of the CSV: real time per show (ms), then image, landing and strip (ms).
python3 - "$work/results" "$base" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
names = ["show", "image", "landing", "strip"]
print(f"{'request':10} {sys.argv[2] + ' median (min-max)':>28} {'this median (min-max)':>28} {'ratio':>7}")
for col, name in enumerate(names, start=1):
    got = {side: [float(r[col]) for r in rows if r[0] == side] for side in ("base", "this")}
    med = {side: statistics.median(v) for side, v in got.items()}
    cell = lambda s: f"{med[s]:7.2f} ({min(got[s]):.2f}-{max(got[s]):.2f}) ms"
    print(f"{name:10} {cell('base'):>28} {cell('this'):>28} {med['this'] / med['base']:7.2f}")
PY

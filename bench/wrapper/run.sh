#!/usr/bin/env bash
# Benchmarks of the packing tool, run by hand (not part of the tests):
#   1. peak resident memory packing 1 GiB of sources against 1 MiB,
#   2. packing throughput on 1 GiB against `cat loader sources... > out`,
#   3. packing 10,000 small modules in nested folders.
# Usage: bench/wrapper/run.sh [path/to/norv_wrapper]
# Needs hyperfine and GNU time (/usr/bin/time). Uses about 3 GiB of disk in a
# temporary folder (BENCH_TMPDIR, default /tmp), removed at the end. Every timed
# run starts after `sync`, so that writing back the previous run's output does
# not land on the next one.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
wrapper="$(realpath "${1:-$repo/build/release/bin/norv_wrapper}")"
[[ -x "$wrapper" ]] || { echo "no norv_wrapper at $wrapper (build the release preset first)" >&2; exit 1; }
command -v hyperfine > /dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is missing (apt-get install time)" >&2; exit 1; }

work="$(mktemp -d "${BENCH_TMPDIR:-/tmp}/norv-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 1 MiB loader of random bytes stands in for the loader program.
head -c 1M /dev/urandom > loader

# small: 1 MiB of sources in 16 modules; big: 1 GiB in 16 modules of 64 MiB.
mkdir -p small/lib big/lib
head -c 64K /dev/urandom > small/app.js
for i in $(seq 1 15); do head -c 64K /dev/urandom > "small/lib/m$i.js"; done
head -c 64M /dev/urandom > big/app.js
for i in $(seq 1 15); do cp big/app.js "big/lib/m$i.js"; done

peak_kib() { /usr/bin/time -f '%M' "$@" 2>&1 > /dev/null | tail -1; }

echo "== peak resident memory (KiB), best of 3"
for app in small big; do
  best=""
  for _ in 1 2 3; do
    kib="$(peak_kib "$wrapper" -l loader "$app/app.js" "out_$app")"
    [[ -z "$best" || "$kib" -lt "$best" ]] && best="$kib"
  done
  echo "$app: $(du -sh --apparent-size "$app" | cut -f1) of sources, peak RSS $best KiB"
done
rm -f out_small

echo "== throughput on 1 GiB of sources: norv_wrapper against cat of the same bytes"
cat_sources="cat loader big/app.js $(printf 'big/lib/m%s.js ' $(seq 1 15))> out_cat"
hyperfine --warmup 1 --runs 10 --prepare sync --export-markdown throughput.md \
  -n norv_wrapper "$wrapper -l loader big/app.js out_big" \
  -n cat "$cat_sources"
cat throughput.md
rm -rf big out_big out_cat

echo "== 10,000 small modules in nested folders (100 x 10 folders of 10 files)"
mkdir many
echo "console.log('main');" > many/app.js
for a in $(seq 1 100); do
  for b in $(seq 1 10); do
    dir="many/p$a/q$b"
    mkdir -p "$dir"
    for c in $(seq 1 10); do echo "export const v = $a$b$c;" > "$dir/m$c.js"; done
  done
done
echo "$(find many -name '*.js' | wc -l) modules"
hyperfine --warmup 2 --runs 10 --prepare sync --export-markdown many.md \
  -n "norv_wrapper, 10,001 modules" "$wrapper -l loader many/app.js out_many"
cat many.md

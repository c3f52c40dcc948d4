#!/usr/bin/env bash
# Two builds side by side, run by hand: a packed hello world (wall time and peak
# memory) and a CPU-bound script, each packed by its own build's wrapper and
# loader with its own runtime library beside it.
# Usage: bench/loader/compare.sh OLD_BIN NEW_BIN   (folders holding norv_wrapper,
# norv_loader and libnorvrt.so). Needs hyperfine and GNU time.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 OLD_BIN NEW_BIN" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "hyperfine is missing" >&2; exit 1; }
work="$(mktemp -d "${BENCH_TMPDIR:-/tmp}/norv-compare.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/app"
echo "console.log('hello world');" > "$work/app/hello.js"
cat > "$work/app/cpu.js" <<'JS'
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
const m = new Map();
for (let i = 0; i < 200000; i++) m.set(i % 1000, (m.get(i % 1000) || 0) + i);
const a = []; for (let i = 0; i < 200000; i++) a.push((i * 7919) % 100003);
a.sort((x, y) => x - y);
console.log(fib(27), m.size, a[100]);
JS
for side in old new; do
  bin="$(realpath "$([ $side = old ] && echo "$1" || echo "$2")")"
  mkdir -p "$work/$side"
  cp "$bin/libnorvrt.so" "$work/$side/"
  for app in hello cpu; do
    "$bin/norv_wrapper" -l "$bin/norv_loader" "$work/app/$app.js" "$work/$side/$app" > /dev/null
  done
done
[ "$("$work/old/hello")" = "$("$work/new/hello")" ] && [ "$("$work/old/cpu")" = "$("$work/new/cpu")" ]

echo "== hello world"
hyperfine -N --warmup 20 --runs 300 "$work/old/hello" "$work/new/hello"
echo "== peak memory of hello world (KiB, 20 runs each: min / median / max)"
for side in old new; do
  for _ in $(seq 20); do
    /usr/bin/time -f %M "$work/$side/hello" 2>&1 > /dev/null
  done | sort -n | awk -v side="$side" '{ v[NR] = $1 } END { print side ": " v[1] " / " v[int((NR + 1) / 2)] " / " v[NR] }'
done
echo "== cpu"
hyperfine -N --warmup 2 --runs 15 "$work/old/cpu" "$work/new/cpu"

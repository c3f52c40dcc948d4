#!/usr/bin/env bash
# Benchmarks of the loader, run by hand (not part of the tests):
#   1. a packed hello world, start to exit, against `qjs hello.js`,
#   2. a packed app of 1,000 ES modules against qjs on the same files,
#   3. reading module indexes of 1,000 to 1,000,000 entries.
# Usage: bench/loader/run.sh [path/to/bin]   (default: build/release/bin, which
# must hold norv_wrapper, norv_loader and the runtime library)
# Needs hyperfine and g++; builds qjs from the same QuickJS source with
# bench/build_qjs.sh. Works in a temporary folder (BENCH_TMPDIR, default /tmp).
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(realpath "${1:-$repo/build/release/bin}")"
for f in norv_wrapper norv_loader libnorvrt.so; do
  [[ -e "$bin/$f" ]] || { echo "no $f in $bin (build the release preset first)" >&2; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
qjs="$("$repo/bench/build_qjs.sh")"

work="$(mktemp -d "${BENCH_TMPDIR:-/tmp}/norv-loader-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$bin/libnorvrt.so" .

pack() { "$bin/norv_wrapper" -l "$bin/norv_loader" "$1" "$2" > /dev/null; }

echo "== 1. hello world"
mkdir hello
echo "console.log('hello world');" > hello/hello.js
pack hello/hello.js packed_hello
[[ "$(./packed_hello)" == "hello world" && "$("$qjs" hello/hello.js)" == "hello world" ]]
hyperfine -N --warmup 10 --runs 200 ./packed_hello "$qjs hello/hello.js"

echo "== 2. 1,000 modules"
# 20 folders of 50 modules; the main module imports all of them.
mkdir -p app
{
  for i in $(seq 0 999); do echo "import { value as v$i } from './lib/g$((i / 50))/m$i.js';"; done
  echo "let total = 0;"
  for i in $(seq 0 999); do echo "total += v$i();"; done
  echo "console.log(total);"
} > app/app.js
for i in $(seq 0 999); do
  mkdir -p "app/lib/g$((i / 50))"
  cat > "app/lib/g$((i / 50))/m$i.js" <<MODULE
// module $i
const table = [$i, $((i * 2)), $((i * 3))];
export function value() { return table.reduce((a, b) => a + b, 0) / 6; }
MODULE
done
pack app/app.js packed_app
expected="$("$qjs" app/app.js)"
[[ "$(./packed_app)" == "$expected" ]] || { echo "packed app printed something else" >&2; exit 1; }
echo "both print $expected"
hyperfine -N --warmup 5 --runs 50 ./packed_app "$qjs app/app.js"

echo "== 3. reading module indexes"
g++ -O2 -std=c++20 -I"$repo/common" -I"$repo/loader" "$repo/bench/loader/index_bench.cpp" \
  "$repo/loader/module_index.cpp" "$repo/loader/archive_end.cpp" "$repo/loader/file_bytes.cpp" \
  "$repo/loader/file_size_posix.cpp" "$repo/loader/read_at_posix.cpp" \
  "$repo/common/little_endian.cpp" -o index_bench
./index_bench "$work" 1000 10000 100000 1000000

#!/bin/sh
# Times the runtime against `qjs` built from the same QuickJS source.
# Usage: bench/runtime/run.sh [build-dir]   (default build/release; needs hyperfine)
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$repo/build/release}"
lib="$build/bin/libnorvrt.so"
[ -f "$lib" ] || { echo "no $lib: build the norvrt target first" >&2; exit 1; }

qjs=$("$repo/bench/build_qjs.sh")
work=$(mktemp -d /tmp/norvrt-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The library goes beside the driver: programs find it in their own folder.
driver="$work/bench_driver"
cp "$lib" "$work/"
cc -std=c11 -O2 -I"$repo/runtime/include" "$repo/bench/runtime/bench_driver.c" \
  -L"$work" -lnorvrt -o "$driver"
python3 "$repo/bench/runtime/make_apps.py" "$work"

# Same output from both, or the comparison means nothing.
for app in hello cpu; do
  a=$("$driver" "$work/$app/app"); b=$("$qjs" "$work/$app/app.js")
  [ "$a" = "$b" ] || { echo "$app: outputs differ: '$a' vs '$b'" >&2; exit 1; }
done
a=$("$driver" "$work/modules_cjs/app"); b=$("$qjs" --module "$work/modules_esm/app.js")
[ "$a" = "$b" ] || { echo "modules: outputs differ: '$a' vs '$b'" >&2; exit 1; }

hyperfine -N --warmup 5 --runs "${HELLO_RUNS:-200}" \
  -n norvrt "$driver $work/hello/app" -n qjs "$qjs $work/hello/app.js"
hyperfine -N --warmup 3 --runs "${MODULE_RUNS:-50}" \
  -n "norvrt 1000 CommonJS modules (files)" "$driver $work/modules_cjs/app" \
  -n "norvrt 1000 CommonJS modules (provider)" "$driver --provider $work/modules_cjs" \
  -n "qjs 1000 ES modules" "$qjs --module $work/modules_esm/app.js"
hyperfine -N --warmup 2 --runs "${CPU_RUNS:-20}" \
  -n norvrt "$driver $work/cpu/app" -n qjs "$qjs $work/cpu/app.js"

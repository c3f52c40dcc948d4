#!/bin/sh
# Start-up side by side in one run: apps packed by norv (sources, and with
# --bytecode), `qjs` running the same files, and `qjsc` executables of them.
# Usage: bench/startup/run.sh [build-dir]   (default build/release; needs
# hyperfine, python3, a C compiler, GNU time; valgrind for instruction counts)
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build/release}" && pwd)
qjs=$("$repo/bench/build_qjs.sh")
qdir=$(dirname "$qjs")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$repo/bench/runtime/make_apps.py" "$work/apps"
# One module of about 20 MiB, imported by a one-line main module.
python3 - "$work/apps/big" <<'PY'
import os, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, "big.js"), "w") as f:
    # One module-level binding: the engine caps a module's closure variables.
    f.write("const table = [];\n")
    n = 0
    while f.tell() < 20 << 20:
        f.write("table.push(function (x) { const s = 'item %d'; return x + s.length + %d; });\n" % (n, n % 7))
        n += 1
    f.write("export default function () { let t = 0; for (const f of table) t = f(t); return t; }\n")
with open(os.path.join(out, "app.js"), "w") as f:
    f.write("import run from './big.js';\nconsole.log(run());\n")
PY

# qjsc executables: C with the bytecode and a main, linked with the engine.
qjsc_exe() {  # name script [qjsc options]
  name=$1 script=$2; shift 2
  "$qdir/qjsc" -e "$@" -o "$work/$name.c" "$script"
  cc -O2 -o "$work/$name" "$work/$name.c" -I"$qdir/src" "$qdir/libquickjs.a" -lm -lpthread -ldl
}
qjsc_exe hello_qjsc "$work/apps/hello/app.js"
qjsc_exe modules_qjsc "$work/apps/modules_esm/app.js" -m
qjsc_exe big_qjsc "$work/apps/big/app.js" -m
qjsc_exe cpu_qjsc "$work/apps/cpu/app.js"

# Packed apps, the runtime library beside them.
cp "$build"/lib/libnorvrt.so "$work/" 2>/dev/null || cp "$build"/bin/libnorvrt.so "$work/"
pack() {  # name app [options]
  name=$1 app=$2; shift 2
  "$build/bin/norv_wrapper" -l "$build/bin/norv_loader" "$@" "$work/apps/$app/app.js" "$work/$name"
}
pack hello_norv hello
pack hello_norv_bc hello -b
pack modules_norv modules_esm
pack modules_norv_bc modules_esm -b
pack big_norv big
pack big_norv_bc big -b
pack cpu_norv cpu
"$build/bin/norv_wrapper" -l "$build/bin/norv_loader_static" "$work/apps/hello/app.js" "$work/hello_static"

# What any program pays for a second shared library found beside it: the same
# empty C program without one, and calling one function of one.
mkdir "$work/control"
echo 'int f(int x) { return x + 1; }' > "$work/control/lib.c"
echo 'int f(int); int main(int argc, char **argv) { (void)argv; return f(argc) - 2; }' > "$work/control/uses.c"
echo 'static int f(int x) { return x + 1; } int main(int argc, char **argv) { (void)argv; return f(argc) - 2; }' \
  > "$work/control/plain.c"
cc -O2 -shared -fPIC -o "$work/control/libf.so" "$work/control/lib.c"
cc -O2 -o "$work/control/uses_lib" "$work/control/uses.c" -L"$work/control" -lf -Wl,-rpath,'$ORIGIN'
cc -O2 -o "$work/control/plain" "$work/control/plain.c"

for app in hello modules big cpu; do
  expected=$("$work/${app}_qjsc")
  for program in "$work/${app}_norv" "$work/${app}_norv_bc"; do
    [ -x "$program" ] || continue
    got=$("$program")
    [ "$got" = "$expected" ] || { echo "$program printed '$got', qjsc '$expected'" >&2; exit 1; }
  done
done

# hyperfine's summary, then each command's median and tenth percentile: the
# targets are medians, and on a shared machine the low percentiles are the
# steadier figure.
side_by_side() {  # label runs warmup hyperfine-arguments...
  label=$1 runs=$2 warmup=$3; shift 3
  hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/$label.json" "$@"
  python3 - "$work/$label.json" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    t = sorted(r["times"])
    print("  %-18s median %9.3f ms   p10 %9.3f ms" % (r["command"], r["median"] * 1e3, t[len(t) // 10] * 1e3))
PY
}
side_by_side hello "${HELLO_RUNS:-300}" 10 \
  -n "norv" "$work/hello_norv" -n "norv --bytecode" "$work/hello_norv_bc" \
  -n "qjs" "$qjs $work/apps/hello/app.js" -n "qjsc" "$work/hello_qjsc"
# The same, interleaved run by run (hyperfine runs one command after another,
# and this machine's speed drifts between them): the paired ratio to qjsc.
echo "hello, interleaved (${PAIRED_RUNS:-2000} rounds):"
python3 "$repo/bench/startup/paired.py" "${PAIRED_RUNS:-2000}" "norv=$work/hello_norv" \
  "norv --bytecode=$work/hello_norv_bc" "norv_loader_static=$work/hello_static" "qjsc=$work/hello_qjsc"
echo "an empty C program, with a one-function library beside it against without:"
python3 "$repo/bench/startup/paired.py" "${PAIRED_RUNS:-2000}" "with library=$work/control/uses_lib" \
  "without=$work/control/plain"
side_by_side modules "${MODULE_RUNS:-40}" 3 \
  -n "norv" "$work/modules_norv" -n "norv --bytecode" "$work/modules_norv_bc" \
  -n "qjs" "$qjs --module $work/apps/modules_esm/app.js" -n "qjsc" "$work/modules_qjsc"
side_by_side big "${BIG_RUNS:-5}" 1 \
  -n "norv" "$work/big_norv" -n "norv --bytecode" "$work/big_norv_bc" \
  -n "qjs" "$qjs --module $work/apps/big/app.js" -n "qjsc" "$work/big_qjsc"
side_by_side cpu "${CPU_RUNS:-10}" 2 \
  -n "norv" "$work/cpu_norv" -n "qjs" "$qjs $work/apps/cpu/app.js" -n "qjsc" "$work/cpu_qjsc"

echo "peak RSS, 20 MiB module (KiB):"
for run in "$work/big_norv" "$work/big_norv_bc" "$qjs --module $work/apps/big/app.js" "$work/big_qjsc"; do
  /usr/bin/time -f "%M  $run" $run >/dev/null
done

if command -v valgrind >/dev/null; then
  echo "instructions (callgrind):"
  for run in "$work/hello_norv" "$work/hello_norv_bc" "$work/hello_qjsc" "$qjs $work/apps/hello/app.js" \
             "$work/modules_norv" "$work/modules_norv_bc" "$work/modules_qjsc"; do
    n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null $run 2>&1 >/dev/null |
        sed -n 's/.*Collected : *//p')
    echo "$n  $run"
  done
fi

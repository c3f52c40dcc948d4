#!/usr/bin/env bash
# Module lookup and big modules, an older build against a newer one, run by hand:
#   1. the packed 1,000-module app (ES modules importing './lib/gN/mI.js', as in
#      run.sh) and the same app as CommonJS (require('./lib/gN/mI'), no
#      extension), each build packing and running its own;
#   2. peak memory of a packed app whose one module is 100 MiB (a few lines of
#      code among comment lines), as CommonJS and as an ES module.
# Usage: bench/loader/resolution.sh OLD_BIN NEW_BIN   (folders holding
# norv_wrapper, norv_loader and libnorvrt.so). Needs hyperfine and GNU time.
set -euo pipefail

old="$(realpath "$1")"
new="$(realpath "$2")"
for b in "$old" "$new"; do
  for f in norv_wrapper norv_loader libnorvrt.so; do
    [[ -e "$b/$f" ]] || { echo "no $f in $b" >&2; exit 1; }
  done
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing" >&2; exit 1; }

work="$(mktemp -d "${BENCH_TMPDIR:-/tmp}/norv-resolution-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir old new
cp "$old/libnorvrt.so" old/
cp "$new/libnorvrt.so" new/

# pack BUILD APP_MAIN OUTPUT_NAME: packs with that build's tools into its folder.
pack() {
  local bin
  bin="$([[ "$1" == old ]] && echo "$old" || echo "$new")"
  "$bin/norv_wrapper" -l "$bin/norv_loader" "$2" "$1/$3" > /dev/null
}

echo "== 1. 1,000 modules, old vs new"
mkdir -p esm cjs
{
  for i in $(seq 0 999); do echo "import { value as v$i } from './lib/g$((i / 50))/m$i.js';"; done
  echo "let total = 0;"
  for i in $(seq 0 999); do echo "total += v$i();"; done
  echo "console.log(total);"
} > esm/app.js
{
  echo "let total = 0;"
  for i in $(seq 0 999); do echo "total += require('./lib/g$((i / 50))/m$i').value();"; done
  echo "console.log(total);"
} > cjs/app.js
for i in $(seq 0 999); do
  mkdir -p "esm/lib/g$((i / 50))" "cjs/lib/g$((i / 50))"
  cat > "esm/lib/g$((i / 50))/m$i.js" <<MODULE
// module $i
const table = [$i, $((i * 2)), $((i * 3))];
export function value() { return table.reduce((a, b) => a + b, 0) / 6; }
MODULE
  cat > "cjs/lib/g$((i / 50))/m$i.js" <<MODULE
// module $i
const table = [$i, $((i * 2)), $((i * 3))];
exports.value = function value() { return table.reduce((a, b) => a + b, 0) / 6; };
MODULE
done
for b in old new; do
  pack "$b" esm/app.js esm_app
  pack "$b" cjs/app.js cjs_app
done
for kind in esm cjs; do
  [[ "$(old/${kind}_app)" == "$(new/${kind}_app)" ]] || { echo "$kind: the builds print differently" >&2; exit 1; }
  hyperfine -N --warmup 5 --runs "${RUNS:-50}" "old/${kind}_app" "new/${kind}_app"
done

echo "== 2. one 100 MiB module: peak resident memory (KiB)"
python3 - <<'PY'
line = "// " + "x" * 76 + "\n"
lines = line * ((100 * 1024 * 1024) // len(line))
import os
os.makedirs("big_cjs", exist_ok=True)
os.makedirs("big_esm", exist_ok=True)
open("big_cjs/big.js", "w").write("exports.first = 1;\n" + lines + "exports.last = 2;\n")
open("big_cjs/app.js", "w").write("const big = require('./big'); console.log(big.first + big.last);\n")
open("big_esm/big.js", "w").write("export const first = 1;\n" + lines + "export const last = 2;\n")
open("big_esm/app.js", "w").write("import { first, last } from './big.js'; console.log(first + last);\n")
PY
echo "console.log(3);" > hello.js
printf '%-6s %-10s %12s %12s\n' build app "peak KiB" "seconds"
for b in old new; do
  pack "$b" hello.js hello
  pack "$b" big_cjs/app.js big_cjs
  pack "$b" big_esm/app.js big_esm
  for app in hello big_cjs big_esm; do
    /usr/bin/time -o "$b.$app.time" -f "%M %e" "$b/$app" > "$b.$app.out"
    [[ "$(cat "$b.$app.out")" == 3 ]] || { echo "$b/$app printed $(cat "$b.$app.out")" >&2; exit 1; }
    read -r kib secs < "$b.$app.time"
    printf '%-6s %-10s %12s %12s\n' "$b" "$app" "$kib" "$secs"
  done
done

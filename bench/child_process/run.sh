#!/bin/sh
# Times 100 child_process.spawnSync('true') against node, side by side.
# Usage: bench/child_process/run.sh [build-dir]   (default build/release; needs hyperfine and node)
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-$repo/build/release}"
bin="$build/bin"
[ -x "$bin/norvw" ] || { echo "build norvw first" >&2; exit 1; }

work=$(mktemp -d /tmp/norv-child-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

cat > "$work/spawn.js" <<'JS'
const { spawnSync } = require('child_process');
let ok = 0;
for (let i = 0; i < 100; i++) if (spawnSync('true').status === 0) ok++;
console.log(ok);
JS

a=$("$bin/norvw" "$work/spawn.js"); b=$(node "$work/spawn.js")
[ "$a" = "$b" ] && [ "$a" = 100 ] || { echo "outputs differ: '$a' vs '$b'" >&2; exit 1; }

hyperfine -N --warmup 2 --runs "${RUNS:-10}" \
  -n "norv 100 spawnSync('true')" "$bin/norvw $work/spawn.js" \
  -n "node 100 spawnSync('true')" "node $work/spawn.js"

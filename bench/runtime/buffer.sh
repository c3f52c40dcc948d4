#!/usr/bin/env bash
# Buffer conversions and stream throughput on 100 MiB: norvw against node on
# bench/runtime/buffer_bench.js. Usage: bench/runtime/buffer.sh [build-dir]
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build/release}"
script="$repo/bench/runtime/buffer_bench.js"
echo "== norvw"
"$build/bin/norvw" "$script"
echo "== node $(node --version)"
node "$script"

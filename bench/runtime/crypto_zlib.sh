#!/usr/bin/env bash
# sha256 and gzip of 100 MiB: norvw against node on
# bench/runtime/crypto_zlib_bench.js, alternating, ROUNDS times (default 2).
# Usage: bench/runtime/crypto_zlib.sh [build-dir]
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build/release}"
script="$repo/bench/runtime/crypto_zlib_bench.js"
for round in $(seq "${ROUNDS:-2}"); do
  echo "== round $round: norvw"
  "$build/bin/norvw" "$script"
  echo "== round $round: node $(node --version)"
  node "$script"
done

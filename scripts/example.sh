#!/usr/bin/env bash
# Installs what is missing, builds, packs examples/hello into one executable and runs it.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
"$repo/scripts/build.sh" release
bin="$repo/build/release/bin"
"$bin/norv_wrapper" -l "$bin/norv_loader" "$repo/examples/hello/app.js" "$bin/hello"
echo "packed $bin/hello; running it:"
"$bin/hello" "$@"

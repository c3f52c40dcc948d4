#!/usr/bin/env bash
# Installs what is missing, builds one preset (default: release) and runs every test.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-release}"
"$repo/scripts/build.sh" "$preset"
cd "$repo"
ctest --preset "$preset"

#!/usr/bin/env bash
# Configures and builds one preset (default: release) after installing what is missing.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
preset="${1:-release}"
"$repo/scripts/install_deps.sh"
cd "$repo"
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset"

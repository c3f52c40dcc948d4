#!/usr/bin/env bash
# Installs the npm packages the runtime builds in (runtime/npm), exactly as its
# lockfile names them, with Debian's Node.js and npm when no npm is present.
# Idempotent and quiet when they are installed.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
npm_dir="$repo/runtime/npm"
stamp="$npm_dir/node_modules/.norv-installed-lock"

cmp -s "$npm_dir/package-lock.json" "$stamp" 2>/dev/null && exit 0

if ! command -v npm > /dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing nodejs npm"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm > /dev/null
fi

echo "installing the runtime's npm packages"
(cd "$npm_dir" && npm ci --loglevel=error > /dev/null)
cp "$npm_dir/package-lock.json" "$stamp"

#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test norv natively:
# compiler, CMake, Ninja, GNU patch (the engine's changes), libuv, libcrypto and zlib
# (and gzip, which reads the tests' output), Boost, GoogleTest, clang (fuzzing), Node.js
# with npm (the npm packages built into the runtime), the QuickJS and libuv sources and
# those packages. Idempotent and quiet when everything is present.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
packages=(g++ cmake ninja-build patch libuv1-dev libssl-dev zlib1g-dev gzip libboost-program-options-dev
          libboost-filesystem-dev libboost-system-dev libgtest-dev clang libclang-rt-14-dev xz-utils
          ca-certificates debian-archive-keyring)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

"$repo/scripts/fetch_sources.sh" quickjs libuv
"$repo/scripts/install_npm_packages.sh"

#!/usr/bin/env bash
# Installs what the Windows cross builds and their tests under Wine need on Debian 12:
# the mingw-w64 compilers and Debian's mingw build of zlib, Wine (32- and 64-bit), Xvfb
# and X tools, osslsigncode and openssl for signing packed executables, qemu-i386 from
# bookworm-backports with its binfmt_misc registration (this kernel runs no 32-bit code
# natively), the QuickJS and Boost source tarballs and the npm packages the runtime
# builds in. Idempotent and quiet when everything is present.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
deps="${NORV_DEPS_DIR:-$repo/.deps}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

packages=(g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev wine wine32:i386 wine64
          xvfb xauth xdotool x11-utils imagemagick osslsigncode openssl)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" > /dev/null
fi

"$repo/scripts/fetch_sources.sh" quickjs boost libuv qemu
"$repo/scripts/install_npm_packages.sh"

# qemu 10 user-mode emulation for the 32-bit Wine (bookworm's qemu 7.2 cannot run it).
deb="$(compgen -G "$deps/qemu-user_*.deb" | head -n1)"
version="$(dpkg-deb -f "$deb" Version)"
stamp=/usr/local/share/norv/qemu-i386.version
if [ ! -x /usr/local/bin/qemu-i386 ] || [ "$(cat "$stamp" 2>/dev/null)" != "$version" ]; then
  echo "installing qemu-i386 $version"
  tmp="$($sudo mktemp /usr/local/bin/.qemu-i386.XXXXXX)"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/qemu-i386 | $sudo tee "$tmp" > /dev/null
  $sudo chmod 755 "$tmp"
  # mv, not a write into the old file: a running copy would make that "Text file busy".
  $sudo mv -f "$tmp" /usr/local/bin/qemu-i386
  $sudo mkdir -p "$(dirname "$stamp")"
  echo "$version" | $sudo tee "$stamp" > /dev/null
  reregister=1
fi

binfmt=/proc/sys/fs/binfmt_misc
mountpoint -q "$binfmt" || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
entry="$binfmt/qemu-i386"
if [ -e "$entry" ] && { [ -n "${reregister:-}" ] || ! grep -q '^interpreter /usr/local/bin/qemu-i386$' "$entry" \
                        || ! grep -q '^flags: .*F' "$entry"; }; then
  echo -1 | $sudo tee "$entry" > /dev/null
fi
if [ ! -e "$entry" ]; then
  # 32-bit little-endian ELF executables and shared objects for the i386 machine; flag F
  # opens the interpreter now, so it also works inside other mount namespaces.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-i386:M::$magic:$mask:/usr/local/bin/qemu-i386:F" | $sudo tee "$binfmt/register" > /dev/null
fi

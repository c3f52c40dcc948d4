#!/bin/sh
# Builds the stand-alone `qjs` interpreter from the same QuickJS source the
# runtime uses, with QuickJS's own Makefile, in a scratch copy under build/.
# Usage: bench/build_qjs.sh [unpacked-quickjs-source-dir]
# Prints the path of the built qjs.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
work="$repo/build/qjs-bench"
src="${1:-}"
if [ -z "$src" ]; then
  for candidate in "$repo"/build/*/_deps/quickjs-2025.04.26; do
    if [ -f "$candidate/quickjs.c" ]; then src="$candidate"; break; fi
  done
fi
mkdir -p "$work"
if [ -z "$src" ]; then
  tarball=$(ls "$repo"/.deps/quickjs_2025.04.26.orig.tar.* 2>/dev/null | head -n 1)
  [ -n "$tarball" ] || { echo "no QuickJS source: run scripts/fetch_sources.sh" >&2; exit 1; }
  tar -xf "$tarball" -C "$work"
  src="$work/quickjs-2025.04.26"
fi

if [ ! -x "$work/qjs" ]; then
  rm -rf "$work/src"
  cp -R "$src" "$work/src"
  make -C "$work/src" -j2 qjs >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; exit 1; }
  cp "$work/src/qjs" "$work/qjs"
fi
# qjsc and the engine library, for compiling scripts into executables.
if [ ! -x "$work/qjsc" ] || [ ! -f "$work/libquickjs.a" ]; then
  make -C "$work/src" -j2 qjsc libquickjs.a >>"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; exit 1; }
  cp "$work/src/qjsc" "$work/qjsc"
  cp "$work/src/libquickjs.a" "$work/libquickjs.a"
fi
echo "$work/qjs"

#!/usr/bin/env bash
# Sizes of the shipped files, and where the bytes of the runtime library go.
# Usage: bench/sizes/run.sh [build-dir...]   (default: build/release build/win32 build/win64,
# those that exist). For a mingw build folder the runtime library is linked once more
# with a linker map (in a temporary folder), summed up by where each part comes from.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
  for d in release win32 win64; do [ -d "$repo/build/$d/bin" ] && dirs+=("$repo/build/$d"); done
fi

for dir in "${dirs[@]}"; do
  echo "== $dir"
  for f in norv_loader norv_loader_static norvrt.dll libnorvrt.so norvw norv_wrapper; do
    for file in "$dir/bin/$f" "$dir/bin/$f.exe"; do
      [ -f "$file" ] && printf '%-24s %10d bytes\n' "$(basename "$file")" "$(stat -c %s "$file")"
    done
  done

  # The runtime library's link again, with a map.
  ninja_file="$dir/build.ninja"
  [ -f "$dir/bin/norvrt.dll" ] && [ -f "$ninja_file" ] || continue
  cxx="$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake)"
  objects="$(sed -n 's/^build bin\/norvrt\.dll[^:]*: [A-Za-z_]* \([^|]*\)|.*/\1/p' "$ninja_file")"
  libraries="$(sed -n '/^build bin\/norvrt\.dll/,/^$/s/^  LINK_LIBRARIES = //p' "$ninja_file")"
  work="$(mktemp -d)"
  (cd "$dir" && "$cxx" -shared -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s \
     -o "$work/norvrt.dll" $objects $libraries \
     -Wl,-Map,"$work/norvrt.map")
  python3 - "$work/norvrt.map" <<'PY'
import collections, re, sys
parts = collections.Counter()
section = None
def add(address, size, obj):
    # .bss takes no room in the file.
    if int(address, 16) == 0 or section.startswith(('.debug', '.bss')):
        return
    name = re.sub(r'.*/', '', obj)
    if 'quickjs' in name: key = 'engine: ' + re.sub(r'.*\((.*)\.c\.obj\)', r'\1', name)
    elif name.endswith('.cpp.obj'): key = 'runtime (our C++)'
    elif 'libstdc++' in name or 'libgcc' in name: key = 'C++ run-time and unwinder'
    elif 'libpthread' in name: key = 'winpthread'
    elif name.startswith('liblibuv.a'): key = 'libuv'
    elif name.startswith('libz.a'): key = 'zlib'
    elif name == 'dll': key = 'import and export tables'
    else: key = 'C run-time glue, system import stubs'
    parts[key] += int(size, 16)
for line in open(sys.argv[1]):
    m = re.match(r'^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)', line)
    if m:
        section = m.group(1)
        add(m.group(2), m.group(3), m.group(4))
        continue
    m = re.match(r'^ (\.\S+)\s*$', line)
    if m:
        section = m.group(1)
        continue
    m = re.match(r'^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)', line)
    if m and section:
        add(*m.groups())
        section = None
print('norvrt.dll by origin (bytes of sections):')
for key, size in parts.most_common():
    print('  %-40s %9d' % (key, size))
PY
  rm -rf "$work"
done

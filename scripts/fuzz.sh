#!/usr/bin/env bash
# Fuzzes the loader's module index reader and module provider with libFuzzer
# for a bounded time, starting from a few small packed files made here.
# Usage: scripts/fuzz.sh [seconds]   (default: 60)
# Builds with clang in build/fuzz (or $NORV_FUZZ_BUILD_DIR); a finding is left
# there as crash-*, leak-*, timeout-* or oom-* and ends the script with failure.
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${NORV_FUZZ_BUILD_DIR:-$repo/build/fuzz}"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNORV_FUZZ=ON -DNORV_BUILD_TESTS=OFF -DNORV_WARNINGS_AS_ERRORS=ON \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" > /dev/null
cmake --build "$build" --target index_fuzzer

# One 32-bit little-endian number.
le32() {
  local v=$(( $1 & 0xFFFFFFFF ))
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) \
    $(((v >> 16) & 255)) $(((v >> 24) & 255)))"
}

# pack OUT LOADER-BYTES [NAME SOURCE]...: a packed executable, byte by byte.
pack() {
  local out="$1" loader="$2"
  shift 2
  local names=() sources=()
  while [ $# -gt 0 ]; do names+=("$1"); sources+=("$2"); shift 2; done
  {
    printf '%s' "$loader"
    local offset=${#loader} i
    for i in "${!sources[@]}"; do printf '%s' "${sources[$i]}"; done
    le32 ${#names[@]}
    for i in "${!names[@]}"; do
      le32 "$offset"; le32 ${#sources[$i]}; le32 ${#names[$i]}; printf '%s' "${names[$i]}"
      offset=$((offset + ${#sources[$i]}))
    done
    le32 "$offset"; le32 1; printf 'NV'
  } > "$out"
}

seeds="$build/index_seeds"
corpus="$build/index_corpus"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
pack "$seeds/hello" "MZ-loader" /app "console.log('hello');"
pack "$seeds/modules" "MZ" /app "require('./lib/util');" /lib/util "exports.x = 1;" \
  /empty "" /node_modules/pkg/index "module.exports = 2;" /lib/deep/more "x"
pack "$seeds/root" "" / "1"
pack "$seeds/duplicates" "L" /a "aa" /a "b" /b ""
printf 'MZ-loader-without-index' > "$seeds/plain"
# Signed: a PE header whose security directory names a certificate table after the
# trailer and the zeros that align the table.
python3 - "$seeds/signed" <<'PY'
import struct, sys
head = bytearray(0x98 + 224)
head[0:2] = b"MZ"
struct.pack_into("<I", head, 0x3C, 0x80)
head[0x80:0x84] = b"PE\0\0"
struct.pack_into("<HH", head, 0x84, 0x14C, 0)
struct.pack_into("<H", head, 0x94, 224)
struct.pack_into("<H", head, 0x98, 0x10B)
struct.pack_into("<I", head, 0x98 + 92, 16)
source = b"console.log('signed');"
name = b"/app"
index = struct.pack("<IIII", 1, len(head), len(source), len(name)) + name
body = bytes(head) + source + index + struct.pack("<II", len(head) + len(source), 1) + b"NV"
body += bytes(-len(body) % 8)
table = struct.pack("<IHH", 16, 0x200, 2) + b"\x30" * 8
struct.pack_into("<II", body := bytearray(body), 0x98 + 96 + 32, len(body), len(table))
open(sys.argv[1], "wb").write(bytes(body) + table)
PY

cd "$build"
log="$build/fuzz.log"
# Allocations are capped far below what an honest index of max_len bytes
# needs, so a damaged index that makes the reader allocate by its numbers
# rather than by the file's size is a finding.
ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=64" \
"$build/bin/index_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=2 \
  -rss_limit_mb=1024 -malloc_limit_mb=1 -print_final_stats=1 "$corpus" "$seeds" > "$log" 2>&1 || {
  # The run's progress is long; on a finding show its end, where the report is.
  tail -n 60 "$log"
  echo "fuzzing found a problem; see $log and the crash-*/leak-*/timeout-*/oom-* file in $build"
  exit 1
}
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
echo "fuzzing the module index reader: no finding in $seconds s"

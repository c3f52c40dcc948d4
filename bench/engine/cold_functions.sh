#!/bin/sh
# Lists the engine's internal functions that none of the given profiles ran:
# cmake/quickjs_cold_functions.txt, which the build declares cold (optimised for
# size, placed apart). Usage:
#   bench/engine/cold_functions.sh path/to/quickjs.c callgrind.out... > cmake/quickjs_cold_functions.txt
# Profiles: callgrind runs of programs built with this engine (see bench/README.md,
# "Sizes", for the set used). A function counts as run if any profile names it;
# functions declared inline are never listed, since where the compiler inlined them
# no profile can name them.
set -eu
source_file=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for profile in "$@"; do
  callgrind_annotate --threshold=100 "$profile" 2>/dev/null
done | sed -n 's/^ *[0-9,][0-9,]* *([^)]*) *[^ ]*:\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' | sort -u > "$work/ran"

awk '/^static / && !/^static (inline|force_inline) / && match($0, /[A-Za-z_][A-Za-z0-9_]*[(]/) {
       print substr($0, RSTART, RLENGTH - 1) }' "$source_file" | sort -u > "$work/defined"

echo "# Engine functions no benchmark or behaviour test ran (bench/engine/cold_functions.sh)."
comm -23 "$work/defined" "$work/ran"

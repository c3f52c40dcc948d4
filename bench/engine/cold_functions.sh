#!/bin/sh
# Lists the engine's internal functions that the given profiles never ran, or
# ran for next to nothing (at most LIMIT instructions, callees included, in every
# profile; default 1000): cmake/quickjs_cold_functions.txt, which the build
# declares cold (optimised for size, placed apart). Usage:
#   bench/engine/cold_functions.sh QUICKJS_SOURCE_DIR callgrind.out... > cmake/quickjs_cold_functions.txt
# The profiles are callgrind runs of programs whose engine was built with
# inlining off, so that every function that runs is seen (see bench/README.md,
# "Sizes", for the build and the set of runs). Functions declared inline are
# never listed: the compiler's choice stays theirs.
set -eu
source_dir=$1
shift
limit=${LIMIT:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The largest cost of each function, callees included, over the profiles.
for profile in "$@"; do
  callgrind_annotate --inclusive=yes --threshold=100 "$profile" 2>/dev/null |
    sed -n 's/^ *\([0-9,][0-9,]*\) *([^)]*) *[^ ]*:\([A-Za-z_][A-Za-z0-9_]*\).*/\2 \1/p' | tr -d ,
done | awk '{ if ($2 > most[$1]) most[$1] = $2 } END { for (f in most) print f, most[f] }' |
  sort > "$work/ran"

awk '/^static / && !/^static (inline|force_inline) / && match($0, /[A-Za-z_][A-Za-z0-9_]*[(]/) {
       print substr($0, RSTART, RLENGTH - 1) }' \
  "$source_dir"/quickjs.c "$source_dir"/dtoa.c "$source_dir"/libregexp.c "$source_dir"/libunicode.c \
  "$source_dir"/cutils.c | sort -u > "$work/defined"

echo "# Engine functions the benchmarks and behaviour tests run for at most $limit instructions"
echo "# with their callees, or never (bench/engine/cold_functions.sh)."
join -a 1 -e 0 -o 0,2.2 "$work/defined" "$work/ran" | awk -v limit="$limit" '$2 <= limit { print $1 }'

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
. "$(dirname "$0")/profile_costs.sh"

# The largest cost of each function, callees included, over the profiles.
for profile in "$@"; do profile_costs "$profile" --inclusive=yes; done | largest_per_function > "$work/ran"
engine_definitions cold "$source_dir"/quickjs.c "$source_dir"/dtoa.c "$source_dir"/libregexp.c \
  "$source_dir"/libunicode.c "$source_dir"/cutils.c > "$work/defined"

echo "# Engine functions the benchmarks and behaviour tests run for at most $limit instructions"
echo "# with their callees, or never (bench/engine/cold_functions.sh)."
join -a 1 -e 0 -o 0,2.2 "$work/defined" "$work/ran" | awk -v limit="$limit" '$2 <= limit { print $1 }'

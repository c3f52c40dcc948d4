#!/bin/sh
# Lists the engine's functions that the given profiles spend their time in: each
# that runs at least SHARE percent (default 0.15) of the instructions of some
# profile, by its own code: cmake/quickjs_hot_functions.txt, which the build
# keeps at -O2 while the rest of quickjs.c is compiled for size. Usage:
#   bench/engine/hot_functions.sh QUICKJS_SOURCE_DIR callgrind.out... > cmake/quickjs_hot_functions.txt
# The profiles are callgrind runs of the benchmark apps with an engine built
# with inlining off, so that a function's cost is its own and not its callers'
# (see bench/README.md, "Sizes"). Functions declared inline are not listed: the
# build forces them inline into their callers.
set -eu
source_dir=$1
shift
share=${SHARE:-0.15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/profile_costs.sh"

# The largest share of a profile each function takes by itself.
for profile in "$@"; do
  profile_costs "$profile" |
    awk '{ cost[$1] += $2; total += $2 } END { for (f in cost) print f, 100 * cost[f] / total }'
done | largest_per_function > "$work/ran"
engine_definitions hot "$source_dir"/quickjs.c > "$work/defined"

echo "# Engine functions that take at least $share% of the instructions of a benchmark app"
echo "# by themselves, kept at -O2 (bench/engine/hot_functions.sh)."
join -o 0,2.2 "$work/defined" "$work/ran" | awk -v share="$share" '$2 >= share { print $1 }'

# Sourced by cold_functions.sh and hot_functions.sh: reading callgrind profiles
# and the engine's definitions alike for both lists.

# "function cost" for each function of a profile; callgrind_annotate's options
# (--inclusive=yes for costs with callees) come after the profile.
profile_costs() {
  profile=$1
  shift
  callgrind_annotate "$@" --threshold=100 "$profile" 2>/dev/null |
    sed -n 's/^ *\([0-9,][0-9,]*\) *([^)]*) *[^ ]*:\([A-Za-z_][A-Za-z0-9_]*\).*/\2 \1/p' | tr -d ,
}

# Of "function figure" lines, each function's largest figure, sorted by name.
largest_per_function() {
  awk '{ if ($2 > most[$1]) most[$1] = $2 } END { for (f in most) print f, most[f] }' | sort
}

# The functions of the engine's sources that the build may mark as `kind`
# (cold or hot), sorted: the build's own marking script decides what counts.
engine_definitions() {
  kind=$1
  shift
  awk -v list="$kind" -f "$(dirname "$0")/../../cmake/quickjs_mark.awk" "$@" | sort -u
}

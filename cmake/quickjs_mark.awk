# Marks the engine's functions for the compiler, on the build's copies of its
# source files. Arguments: the cold list, the hot list, then the sources; each
# source X.plain is written marked to X.new.
# Cold functions (static definitions only) are declared cold; hot ones keep
# -O2 where the file is compiled for size (mark_hot set to 1).
# It prints how many listed names it found, over all the sources, and fails
# naming every listed name that no longer has a definition in them: a list made
# for another engine.
# With `list` set to "cold" or "hot", it reads sources only and prints the name
# of every function it could mark so (bench/engine/*_functions.sh): the lists
# and the marking see definitions alike.

# The name a line starts defining, or "".
function defined_name() {
  return match($0, /[A-Za-z_][A-Za-z0-9_]*[(]/) ? substr($0, RSTART, RLENGTH - 1) : ""
}
# A static function that is not declared inline.
function cold_candidate() {
  return /^static / && !/^static (inline|force_inline) / ? defined_name() : ""
}
# A definition: a return type at the start of the line, then the name.
function hot_candidate() {
  if (!/^(static )?[A-Za-z_][A-Za-z0-9_]*( [A-Za-z_][A-Za-z0-9_]*)*[ *]+[A-Za-z_][A-Za-z0-9_]*[(]/) return ""
  if (/^(static )?(inline|force_inline|return|typedef) /) return ""
  return defined_name()
}
# "F of L": how many of the names of a list were found; each missing one is
# named on standard error.
function report(listed, found, list_file,    name, n, f) {
  for (name in listed) {
    n++
    if (name in found)
      f++
    else {
      printf "%s: %s has no definition in the engine's sources\n", list_file, name > "/dev/stderr"
      missing++
    }
  }
  return (f + 0) " of " (n + 0)
}

list == "cold" { name = cold_candidate(); if (name != "") print name; next }
list == "hot" { if (!/;[ \t]*$/) { name = hot_candidate(); if (name != "") print name }; next }
FILENAME == ARGV[1] { if (NF && $1 !~ /^#/) cold[$1] = 1; next }
FILENAME == ARGV[2] { if (NF && $1 !~ /^#/) hot[$1] = 1; next }
FNR == 1 { if (out != "") close(out); out = FILENAME; sub(/[.]plain$/, "", out); out = out ".new" }
(name = cold_candidate()) != "" && (name in cold) {
  $0 = "__attribute__((cold)) " $0
  if (!/;[ \t]*$/) cold_found[name] = 1
}
(name = hot_candidate()) != "" && (name in hot) {
  if (mark_hot) $0 = "__attribute__((optimize(\"O2\"))) " $0
  if (!/;[ \t]*$/) hot_found[name] = 1
}
{ print > out }
END {
  if (list != "") exit
  printf "the engine's sources: %s cold functions marked, %s hot functions %s\n",
    report(cold, cold_found, ARGV[1]), report(hot, hot_found, ARGV[2]), mark_hot ? "kept at -O2" : "found"
  if (missing) exit 1
}

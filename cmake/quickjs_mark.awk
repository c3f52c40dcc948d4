# Marks the engine's functions for the compiler, on the build's copy of a
# source file. Arguments: the cold list, the hot list, the source.
# Cold functions (static definitions only) are declared cold; hot ones keep
# -O2 where the file is compiled for size (mark_hot set to 1).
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

list == "cold" { name = cold_candidate(); if (name != "") print name; next }
list == "hot" { if (!/;[ \t]*$/) { name = hot_candidate(); if (name != "") print name }; next }
FILENAME == ARGV[1] { if ($1 !~ /^#/) cold[$1] = 1; next }
FILENAME == ARGV[2] { if ($1 !~ /^#/) hot[$1] = 1; next }
(name = cold_candidate()) != "" && (name in cold) { $0 = "__attribute__((cold)) " $0 }
mark_hot && (name = hot_candidate()) != "" && (name in hot) { $0 = "__attribute__((optimize(\"O2\"))) " $0 }
{ print }

# Marks the engine's functions for the compiler, on the build's copy of a
# source file. Arguments: the cold list, the hot list, the source.
# Cold functions (static definitions only) are declared cold; hot ones keep
# -O2 where the file is compiled for size (mark_hot set to 1).
FILENAME == ARGV[1] { if ($1 !~ /^#/) cold[$1] = 1; next }
FILENAME == ARGV[2] { if ($1 !~ /^#/) hot[$1] = 1; next }
/^static / && match($0, /[A-Za-z_][A-Za-z0-9_]*[(]/) && (substr($0, RSTART, RLENGTH - 1) in cold) {
  $0 = "__attribute__((cold)) " $0
}
mark_hot && /^(static )?[A-Za-z_][A-Za-z0-9_]*( [A-Za-z_][A-Za-z0-9_]*)*[ *]+[A-Za-z_][A-Za-z0-9_]*[(]/ &&
  !/^(static )?(inline|force_inline|return|typedef) / &&
  match($0, /[A-Za-z_][A-Za-z0-9_]*[(]/) && (substr($0, RSTART, RLENGTH - 1) in hot) {
  $0 = "__attribute__((optimize(\"O2\"))) " $0
}
{ print }

# Writes a C++ source holding the texts of the runtime's JavaScript halves,
# each gzip-compressed (a third of the size in the library; the runtime
# inflates a text when its built-in is first loaded).
# cmake -DOUTPUT=file.cpp -DBASE=dir -DFILES=a.js,b/c.js -P embed_js.cmake
# A file's built-in name is its path below BASE without ".js".
string(REPLACE "," ";" files "${FILES}")
set(body "// Generated from the runtime's js/ folder; do not edit.\n#include \"builtins/embedded_js.h\"\n\nnamespace norv {\nnamespace {\n")
set(table "")
set(index 0)
foreach(file IN LISTS files)
  file(SIZE "${BASE}/${file}" size)
  set(packed "${OUTPUT}.${index}.gz")
  file(ARCHIVE_CREATE OUTPUT "${packed}" PATHS "${BASE}/${file}" FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  file(READ "${packed}" hex HEX)
  file(REMOVE "${packed}")
  # No time stamp in the gzip header, so that the same texts give the same library.
  string(SUBSTRING "${hex}" 0 8 head)
  string(SUBSTRING "${hex}" 16 -1 tail)
  set(hex "${head}00000000${tail}")
  string(LENGTH "${hex}" hex_length)
  math(EXPR packed_size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char text${index}[] = {\n${bytes}};\n")
  string(REGEX REPLACE "\\.js$" "" name "${file}")
  string(APPEND table "    {\"${name}\", text${index}, ${packed_size}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst EmbeddedScript kEmbeddedScripts[] = {\n${table}    {nullptr, nullptr, 0, 0}};\n\n}  // namespace norv\n")
# Rewritten only when changed, so that an unchanged text recompiles nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${body}")

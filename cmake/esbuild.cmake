# esbuild (installed in runtime/npm by scripts/install_deps.sh, `npm ci`) makes
# the runtime's embedded JavaScript small: it bundles npm packages into one
# CommonJS text each and minifies the built-ins' own texts. Names are kept:
# classes and functions show by name in messages and inspect output.
set(NORV_NPM_DIR ${PROJECT_SOURCE_DIR}/runtime/npm)
set(NORV_ESBUILD ${NORV_NPM_DIR}/node_modules/.bin/esbuild)
if(NOT EXISTS ${NORV_ESBUILD})
  message(FATAL_ERROR "runtime/npm/node_modules is missing: run scripts/install_deps.sh")
endif()

set(NORV_ESBUILD_OPTIONS --platform=neutral --target=es2022 --minify --keep-names --log-level=warning)

# norv_npm_bundle(<output file> <entry below node_modules> [EXTERNAL name...] [BANNER text])
# The package's files joined into one; requires of EXTERNAL names stay calls
# to the built-ins, and BANNER comes first.
function(norv_npm_bundle output entry)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "BANNER" "EXTERNAL")
  set(externals "")
  foreach(name IN LISTS arg_EXTERNAL)
    list(APPEND externals --external:${name})
  endforeach()
  set(banner "")
  if(arg_BANNER)
    set(banner "--banner:js=${arg_BANNER}")
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${NORV_ESBUILD} ${NORV_NPM_DIR}/node_modules/${entry} --bundle --format=cjs
            --main-fields=main --legal-comments=eof ${NORV_ESBUILD_OPTIONS} ${externals} ${banner}
            --outfile=${output}
    DEPENDS ${NORV_NPM_DIR}/package-lock.json ${NORV_NPM_DIR}/node_modules/.package-lock.json
    WORKING_DIRECTORY ${NORV_NPM_DIR}
    COMMENT "Bundling ${entry}"
    VERBATIM)
endfunction()

# norv_minify_js(<source folder> <output folder> <file below the source folder>...)
# Each file minified to the same path below the output folder.
function(norv_minify_js source_dir output_dir)
  set(sources "")
  set(outputs "")
  foreach(file IN LISTS ARGN)
    list(APPEND sources ${source_dir}/${file})
    list(APPEND outputs ${output_dir}/${file})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${NORV_ESBUILD} ${sources} --outbase=${source_dir} --outdir=${output_dir} --format=cjs
            ${NORV_ESBUILD_OPTIONS}
    DEPENDS ${sources} ${NORV_NPM_DIR}/package-lock.json
    COMMENT "Minifying the built-ins' JavaScript"
    VERBATIM)
endfunction()

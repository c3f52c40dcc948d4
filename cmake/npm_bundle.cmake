# Turns an npm package installed in runtime/npm (by scripts/install_deps.sh,
# `npm ci`) into one CommonJS text for the runtime to embed: esbuild joins the
# package's files, minifies them and keeps names (classes show in messages and
# inspect output). Requires of EXTERNAL names stay calls to the built-ins.
set(NORV_NPM_DIR ${PROJECT_SOURCE_DIR}/runtime/npm)
set(NORV_ESBUILD ${NORV_NPM_DIR}/node_modules/.bin/esbuild)
if(NOT EXISTS ${NORV_ESBUILD})
  message(FATAL_ERROR "runtime/npm/node_modules is missing: run scripts/install_deps.sh")
endif()

# norv_npm_bundle(<output file> <entry below node_modules> [EXTERNAL name...] [BANNER text])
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
            --platform=neutral --main-fields=main --target=es2022 --minify --keep-names
            --legal-comments=eof --log-level=warning ${externals} ${banner} --outfile=${output}
    DEPENDS ${NORV_NPM_DIR}/package-lock.json ${NORV_NPM_DIR}/node_modules/.package-lock.json
    WORKING_DIRECTORY ${NORV_NPM_DIR}
    COMMENT "Bundling ${entry}"
    VERBATIM)
endfunction()

# Boost.ProgramOptions, Boost.Filesystem and Boost.System compiled from Debian's
# boost1.74 orig tarball into static libraries, for cross builds that have no Boost
# for their target (the Windows presets). scripts/fetch_sources.sh boost downloads
# the tarball. Its headers live in one folder per library (libs/*/include); they are
# merged into one include folder in the build tree.
option(NORV_BOOST_FROM_SOURCE "Compile the Boost libraries from the boost1.74 source tarball"
       ${CMAKE_CROSSCOMPILING})

if(NORV_BOOST_FROM_SOURCE)
  set(NORV_DEPS_DIR "${PROJECT_SOURCE_DIR}/.deps" CACHE PATH "Folder holding downloaded source tarballs")
  file(GLOB boost_tarball "${NORV_DEPS_DIR}/boost1.74_1.74.0*.orig.tar.*")
  if(NOT boost_tarball)
    message(FATAL_ERROR "Boost source not found in ${NORV_DEPS_DIR}: run scripts/fetch_sources.sh boost")
  endif()
  list(GET boost_tarball 0 boost_tarball)
  set(boost_dir "${CMAKE_BINARY_DIR}/_deps/boost-1.74")
  set(boost_stamp "${boost_dir}/unpacked.stamp")
  set(boost_unpacked "")
  if(EXISTS "${boost_stamp}")
    file(READ "${boost_stamp}" boost_unpacked)
  endif()
  if(NOT boost_unpacked STREQUAL boost_tarball)
    message(STATUS "Unpacking Boost from ${boost_tarball}")
    file(REMOVE_RECURSE "${boost_dir}")
    file(MAKE_DIRECTORY "${boost_dir}")
    # Only the header trees and the three libraries' sources (a few seconds); GNU
    # tar renames them on the way out, which is much faster than copying afterwards.
    execute_process(
      COMMAND tar -xf "${boost_tarball}" --wildcards --no-wildcards-match-slash
              "--transform=s|^boost/libs/\\([^/]*/\\)\\{1,2\\}include/boost|include/boost|"
              "--transform=s|^boost/libs/\\([a-z_]*\\)/src|src/\\1|"
              "boost/libs/*/include/boost" "boost/libs/numeric/*/include/boost"
              boost/libs/filesystem/src boost/libs/program_options/src boost/libs/system/src
      WORKING_DIRECTORY "${boost_dir}"
      RESULT_VARIABLE boost_untar)
    if(NOT boost_untar EQUAL 0 OR NOT EXISTS "${boost_dir}/include/boost/version.hpp")
      message(FATAL_ERROR "Unpacking ${boost_tarball} failed")
    endif()
    file(WRITE "${boost_stamp}" "${boost_tarball}")
  endif()

  function(norv_boost_library name)
    file(GLOB sources "${boost_dir}/src/${name}/*.cpp")
    add_library(norv_boost_${name} STATIC ${sources})
    target_include_directories(norv_boost_${name} SYSTEM PUBLIC "${boost_dir}/include")
    # Third-party code: no warnings of ours, and optimised even in debug builds.
    target_compile_options(norv_boost_${name} PRIVATE -w $<$<CONFIG:Debug>:-O1>)
    target_compile_definitions(norv_boost_${name} PUBLIC BOOST_ALL_NO_LIB)
    add_library(Boost::${name} ALIAS norv_boost_${name})
  endfunction()

  norv_boost_library(system)
  target_compile_definitions(norv_boost_system PUBLIC BOOST_SYSTEM_STATIC_LINK=1)

  norv_boost_library(filesystem)
  target_compile_definitions(norv_boost_filesystem
    PRIVATE BOOST_FILESYSTEM_SOURCE
    PUBLIC BOOST_FILESYSTEM_STATIC_LINK=1)
  target_link_libraries(norv_boost_filesystem PUBLIC norv_boost_system)
  if(WIN32)
    # unique_path draws its random bytes from the CNG API.
    target_compile_definitions(norv_boost_filesystem PRIVATE BOOST_FILESYSTEM_HAS_BCRYPT)
    target_link_libraries(norv_boost_filesystem PUBLIC bcrypt)
  endif()

  norv_boost_library(program_options)
  # Keeps the headers quiet about bind placeholders, as they behave in 1.74 anyway.
  target_compile_definitions(norv_boost_program_options PUBLIC BOOST_BIND_GLOBAL_PLACEHOLDERS)

  set(NORV_BOOST_TARGETS_PROVIDED ON)
endif()

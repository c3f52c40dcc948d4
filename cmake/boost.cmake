# Boost.ProgramOptions, Boost.Filesystem and Boost.System for the packing tool,
# found through CMake's config packages (Debian's libboost-*-dev provide them).
# Cross builds that have no system Boost include their own recipe first and set
# NORV_BOOST_TARGETS_PROVIDED.
if(NOT NORV_BOOST_TARGETS_PROVIDED)
  find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS program_options filesystem system)
endif()

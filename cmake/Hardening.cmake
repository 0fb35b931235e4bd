# Hardening and reproducibility flags for everything this project compiles and links.
#
# The program is a network client that parses what a remote server sends, so it is built the way a
# distribution builds such programs: position-independent, stack protector, fortified libc calls,
# stack-clash probes, control-flow protection where the target has it, read-only relocations bound at
# start-up. Source and build paths are mapped to fixed names, so two checkouts in different folders
# compile to the same bytes (and so to the same build ID).
#
# TESQUAL_HARDENING_C_FLAGS holds the compile flags as a list, for C code built outside this project
# (the bundled libcurl): join it with spaces into that build's CMAKE_C_FLAGS.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

set(TESQUAL_HARDENING_C_FLAGS -fstack-protector-strong)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TESQUAL_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    list(APPEND TESQUAL_HARDENING_C_FLAGS ${flag})
  endif()
endforeach()

# Fortified calls need an optimising build, and would hide overflows from the sanitizers (which do not
# intercept the checking variants); sanitizer, fuzzing and debug builds go without.
set(tesqual_fortify OFF)
if(NOT TESQUAL_SANITIZE AND NOT TESQUAL_FUZZ)
  set(tesqual_fortify ON)
endif()
if(tesqual_fortify)
  # -U first: some compilers define it already, and a second definition with another level warns.
  list(APPEND TESQUAL_HARDENING_C_FLAGS -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()

# Paths recorded in objects (__FILE__, debug information) are written relative to the source tree, as
# distributions build, not as where the checkout happens to be. The dependency cache is mapped too,
# for the libraries built there.
if(DEFINED TESQUAL_DEPS_CACHE)
  set(tesqual_cache_dir "${TESQUAL_DEPS_CACHE}")
else()
  set(tesqual_cache_dir "${PROJECT_SOURCE_DIR}/.cache")
endif()
get_filename_component(tesqual_cache_dir "${tesqual_cache_dir}" ABSOLUTE)
# That list is joined into another build's flags string, which the shell splits at spaces: a path with
# a space or a quote in it is one shell word there only when quoted.
set(tesqual_cache_map "-ffile-prefix-map=${tesqual_cache_dir}=deps-cache")
if(tesqual_cache_map MATCHES "[^-A-Za-z0-9_./=+,:@%]")
  string(REPLACE "'" "'\\''" tesqual_cache_map "${tesqual_cache_map}")
  set(tesqual_cache_map "'${tesqual_cache_map}'")
endif()
list(APPEND TESQUAL_HARDENING_C_FLAGS "${tesqual_cache_map}")

file(RELATIVE_PATH tesqual_build_name "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
if(tesqual_build_name STREQUAL "")
  set(tesqual_build_name ".")
elseif(tesqual_build_name MATCHES "^\\.\\.")
  set(tesqual_build_name "build")
endif()
# The later map wins where two match, so the folders inside the source tree come after it.
set(tesqual_prefix_maps
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${tesqual_cache_dir}=deps-cache"
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=${tesqual_build_name}")

foreach(flag IN LISTS TESQUAL_HARDENING_C_FLAGS)
  if(flag MATCHES "^-D_FORTIFY_SOURCE|^-U_FORTIFY_SOURCE")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  elseif(NOT flag MATCHES "^'?-ffile-prefix-map")  # the maps come below, unquoted
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(${tesqual_prefix_maps})

add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)

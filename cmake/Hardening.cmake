# Hardening and reproducibility flags for everything this project compiles and links.
#
# The program is a network client that parses what a remote server sends, so it is built the way a
# distribution builds such programs: position-independent, stack protector, fortified libc calls,
# stack-clash probes, control-flow protection where the target has it, read-only relocations bound at
# start-up. Source and build paths are mapped to fixed names, so two checkouts in different folders
# compile to the same bytes (and so to the same build ID).
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

set(tesqual_hardening_flags -fstack-protector-strong)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TESQUAL_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    list(APPEND tesqual_hardening_flags ${flag})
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
  list(APPEND tesqual_hardening_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()

# Paths recorded in objects (__FILE__, debug information) are written relative to the source tree, as
# distributions build, not as where the checkout happens to be. Each map is one argument, whatever
# characters the path holds.
file(RELATIVE_PATH tesqual_build_name "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
if(tesqual_build_name STREQUAL "")
  set(tesqual_build_name ".")
elseif(tesqual_build_name MATCHES "^\\.\\.")
  set(tesqual_build_name "build")
endif()
# The later map wins where two match, so the folders inside the source tree come after it.
set(tesqual_prefix_maps "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                         "-ffile-prefix-map=${PROJECT_BINARY_DIR}=${tesqual_build_name}")

foreach(flag IN LISTS tesqual_hardening_flags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE|^-U_FORTIFY_SOURCE")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(${tesqual_prefix_maps})

add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)

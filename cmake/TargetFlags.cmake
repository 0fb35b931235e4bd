# Warning and sanitizer flags, given target by target to what this project defines in its own folders
# (tesqual_flag_own_targets), not to the directories as a whole: a dependency brought into the tree
# keeps the flags it was written for. The hardening flags (cmake/Hardening.cmake) are another matter:
# they hold for everything linked into the program.
set(tesqual_warning_flags -Wall -Wextra -Wpedantic)
# Test programs add these to the above (tests/CMakeLists.txt).
set(tesqual_test_warning_flags "")
# GCC 12 gives false -Wrestrict reports from inside libstdc++'s std::string once optimising (GCC bug
# 105329); they point at ordinary string assignments and concatenations. In test code built with the
# precompiled GoogleTest header it also gives false -Wstringop-overflow and -Warray-bounds reports of
# the same kind; the program's own code keeps those two warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND tesqual_warning_flags -Wno-restrict)
  list(APPEND tesqual_test_warning_flags -Wno-stringop-overflow -Wno-array-bounds)
endif()

set(tesqual_sanitizer_compile_flags "")
set(tesqual_sanitizer_link_flags "")
if(TESQUAL_SANITIZE)
  set(tesqual_sanitizer_compile_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  set(tesqual_sanitizer_link_flags -fsanitize=address,undefined)
endif()

# The flags of one target: warnings, and with TESQUAL_SANITIZE the sanitizers, compiled in and linked.
function(tesqual_target_flags target)
  target_compile_options(${target} PRIVATE ${tesqual_warning_flags} ${tesqual_sanitizer_compile_flags})
  get_target_property(type ${target} TYPE)
  if(tesqual_sanitizer_link_flags AND NOT type STREQUAL "STATIC_LIBRARY")
    target_link_options(${target} PRIVATE ${tesqual_sanitizer_link_flags})
  endif()
endfunction()

# Every compiled target this project defines in its own folders (src/, tools/, tests/, fuzz/, bench/
# and below) gets tesqual_target_flags(), so that a target added later cannot be missed. Called once,
# at the end of the top-level CMakeLists.txt.
function(tesqual_flag_own_targets)
  get_property(added DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
  set(folders "")
  foreach(dir IN LISTS added)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${dir}")
    if(relative MATCHES "^(src|tools|tests|fuzz|bench)(/|$)")
      list(APPEND folders "${dir}")
    endif()
  endforeach()
  while(folders)
    list(POP_FRONT folders dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        tesqual_target_flags(${target})
      endif()
    endforeach()
    get_property(below DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()

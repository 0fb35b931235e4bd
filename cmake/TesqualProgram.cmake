# Each function and object in a section of its own, so that the program's link can leave out whatever it
# never reaches (unused code of our libraries and of the static C++ runtime): a smaller binary maps fewer
# pages at every start. Only where the linker can collect unused sections.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,--gc-sections" TESQUAL_LINKER_GC_SECTIONS)
if(TESQUAL_LINKER_GC_SECTIONS)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# tesqual_optimise_for_size(<target>)
# Compiles a library for size in optimised builds. For code that a run executes once (the client, the
# flow, the report, the one table): its time is the network's and OpenSSL's, while each page of code
# is paid for at every start, in memory, as the kernel maps in the neighbours of every page a run
# executes, and in cache misses. The decoder and the width measure, whose speed the benchmarks hold
# closer to their goals, stay as the build type says.
function(tesqual_optimise_for_size target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
endfunction()

# tesqual_add_program(<target> OUTPUT_DIRECTORY dir HOST host ORIGIN origin BUNDLE_LIBRARY lib
#                     WEBSITE url IM number EMAIL address [PORT_FROM_ENVIRONMENT])
# Builds the program with its settings compiled in. The shipped program and the test builds that
# point at a local rate service are made by the same function from the same sources.
#
# PORT_FROM_ENVIRONMENT is for test builds only: the program then appends ":" and the value of the
# environment variable named below to HOST, so that each test server can listen on a free port of its
# own. Builds without it, the shipped one among them, contain no trace of the variable. (Cached so that
# scripts/demo and scripts/memcheck find the name in CMakeCache.txt.)
set(TESQUAL_TEST_PORT_VARIABLE "TESQUAL_TEST_RATE_SERVICE_PORT" CACHE INTERNAL
    "Environment variable that gives test builds of the program the port of their local rate service")
function(tesqual_cxx_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(tesqual_add_program name)
  cmake_parse_arguments(P "PORT_FROM_ENVIRONMENT" "OUTPUT_DIRECTORY;HOST;ORIGIN;BUNDLE_LIBRARY;WEBSITE;IM;EMAIL" "" ${ARGN})
  tesqual_cxx_string(SETTING_HOST "${P_HOST}")
  tesqual_cxx_string(SETTING_ORIGIN "${P_ORIGIN}")
  tesqual_cxx_string(SETTING_WEBSITE "${P_WEBSITE}")
  tesqual_cxx_string(SETTING_IM "${P_IM}")
  tesqual_cxx_string(SETTING_EMAIL "${P_EMAIL}")
  set(settings_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_settings")
  configure_file("${PROJECT_SOURCE_DIR}/src/app/build_settings.h.in" "${settings_dir}/build_settings.h" @ONLY)
  add_executable(${name} "${PROJECT_SOURCE_DIR}/src/app/main.cpp")
  target_include_directories(${name} PRIVATE "${settings_dir}")
  target_link_libraries(${name} PRIVATE tesqual_app ${P_BUNDLE_LIBRARY})
  if(P_PORT_FROM_ENVIRONMENT)
    target_compile_definitions(${name} PRIVATE "TESQUAL_TEST_PORT_VARIABLE=\"${TESQUAL_TEST_PORT_VARIABLE}\"")
  endif()
  if(TESQUAL_STATIC_CXX_RUNTIME AND NOT TESQUAL_SANITIZE)
    # A one-shot process: loading two fewer shared libraries saves about 1 MB of peak memory and
    # 2 ms of start-up. (Sanitizer builds keep them shared so new/delete stay intercepted; a
    # distribution that wants the system's libstdc++ turns TESQUAL_STATIC_CXX_RUNTIME off.)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(TESQUAL_LINKER_GC_SECTIONS)
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
  endif()
  if(P_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${P_OUTPUT_DIRECTORY}")
  endif()
endfunction()

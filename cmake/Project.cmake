# Flags and helpers shared by every target of the tree.

# Economy and wire rules compute in single-precision float exactly as the
# servers do: no contraction into fused multiply-add, no fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
# g++ 12 reports -Wrestrict inside libstdc++'s own string concatenation
# (a known false positive of that release); it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(RC_KEEP_ASSERTS)
  foreach(cfg RELEASE RELWITHDEBINFO MINSIZEREL)
    string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${cfg} "${CMAKE_CXX_FLAGS_${cfg}}")
  endforeach()
endif()

if(RC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(RC_BUILD_FUZZ)
  # Instrument every library for coverage; the fuzz targets link the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(RC_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The operation catalogue's table (every record's reader and writer in one
# unit) takes 3.5 GiB to compile under the sanitizers; such units share a
# pool of one job per 8 GiB of this machine, so a parallel build stays
# inside memory.
cmake_host_system_information(RESULT rc_mem_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR rc_heavy_jobs "${rc_mem_mib} / 8192")
if(rc_heavy_jobs LESS 1)
  set(rc_heavy_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS rc_heavy=${rc_heavy_jobs})

# rc_library(NAME DIR [DEPS ...]): one static library from the sources of DIR.
# Headers are included by their path from the repository root
# (#include "model/serializer/VorbSerializer.h").
function(rc_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# rc_test(NAME LABELS label... SOURCES file...): one GoogleTest executable,
# each of its tests registered with ctest under every label given.
# ENVIRONMENT (NAME=value...), UNSET_ENV (names) and RESOURCE_LOCK (one
# name) go to every test of the executable as well.
function(rc_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RESOURCE_LOCK" "LABELS;SOURCES;DEPS;ENVIRONMENT;UNSET_ENV")
  if(NOT arg_SOURCES)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  # Labels are set by a script of our own run after the discovered list is
  # read: a list value does not survive gtest_discover_tests' PROPERTIES.
  gtest_discover_tests(${name} TEST_LIST ${name}_TESTS DISCOVERY_TIMEOUT 60)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  set(props "LABELS \"${arg_LABELS}\"")
  if(arg_ENVIRONMENT)
    string(APPEND props " ENVIRONMENT \"${arg_ENVIRONMENT}\"")
  endif()
  if(arg_UNSET_ENV)
    list(TRANSFORM arg_UNSET_ENV APPEND "=unset:")
    string(APPEND props " ENVIRONMENT_MODIFICATION \"${arg_UNSET_ENV}\"")
  endif()
  if(arg_RESOURCE_LOCK)
    string(APPEND props " RESOURCE_LOCK ${arg_RESOURCE_LOCK}")
  endif()
  file(WRITE "${script}" "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${props})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# The executables of the kinds that run threads or sockets, for a
# ThreadSanitizer build that needs no other test.
if(NOT TARGET rc_threaded_tests)
  add_custom_target(rc_threaded_tests)
endif()

# rc_layer_tests(LAYER [NET files...] [INTEGRATION files...] [CONCURRENCY files...]
# [SOAK files...] [GPU files...] DEPS ...): the tests under tests/LAYER/ split into
# executables by kind. Files listed (relative to tests/LAYER/) go to
# rc_LAYER_net_tests (real sockets), rc_LAYER_integration_tests (several
# layers over real sockets), rc_LAYER_concurrency_tests (threads, no sockets)
# rc_LAYER_soak_tests (long runs under loss and latency, label soak only) or
# rc_LAYER_gpu_tests (GL through Mesa's llvmpipe, label gpu: one test at a
# time under the gpu resource lock, no DISPLAY, SDL's offscreen video, a
# bounded llvmpipe thread count and the shader cache in the build tree);
# every other source is a unit test of rc_LAYER_tests. Each test also carries
# the layer's label.
function(rc_layer_tests layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NET;INTEGRATION;CONCURRENCY;SOAK;GPU;DEPS")
  set(root "${CMAKE_SOURCE_DIR}/tests/${layer}")
  file(GLOB_RECURSE unit CONFIGURE_DEPENDS "${root}/*.cpp")
  foreach(kind NET INTEGRATION CONCURRENCY SOAK GPU)
    set(${kind}_srcs "")
    foreach(f ${arg_${kind}})
      if(NOT EXISTS "${root}/${f}")
        message(FATAL_ERROR "rc_layer_tests: tests/${layer}/${f} does not exist")
      endif()
      list(APPEND ${kind}_srcs "${root}/${f}")
      list(REMOVE_ITEM unit "${root}/${f}")
    endforeach()
  endforeach()
  string(REPLACE "/" "_" id "${layer}")
  rc_test(rc_${id}_tests LABELS unit ${layer} SOURCES ${unit} DEPS ${arg_DEPS})
  rc_test(rc_${id}_net_tests LABELS net ${layer} SOURCES ${NET_srcs} DEPS ${arg_DEPS})
  rc_test(rc_${id}_integration_tests LABELS integration ${layer} SOURCES ${INTEGRATION_srcs} DEPS ${arg_DEPS})
  rc_test(rc_${id}_concurrency_tests LABELS unit concurrency ${layer} SOURCES ${CONCURRENCY_srcs} DEPS ${arg_DEPS})
  rc_test(rc_${id}_soak_tests LABELS soak ${layer} SOURCES ${SOAK_srcs} DEPS ${arg_DEPS})
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/mesa-shader-cache")
  rc_test(rc_${id}_gpu_tests LABELS gpu ${layer} SOURCES ${GPU_srcs} DEPS ${arg_DEPS}
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen" "LP_NUM_THREADS=2"
                "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache"
    UNSET_ENV DISPLAY WAYLAND_DISPLAY
    RESOURCE_LOCK gpu)
  foreach(kind net integration concurrency soak)
    if(TARGET rc_${id}_${kind}_tests)
      add_dependencies(rc_threaded_tests rc_${id}_${kind}_tests)
    endif()
  endforeach()
endfunction()

# Helpers shared by every module of the build.

# Folders that are part of the build: one that is missing (a checkout that
# lost it, a name mistyped) stops the configure instead of leaving a product
# out without a word.
macro(ce_add_subdirs)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}: the folder or its CMakeLists.txt is missing")
    endif()
    add_subdirectory(${dir})
  endforeach()
endmacro()

# Optional folders (tests, fuzz targets, benchmarks, parts still to come).
macro(ce_add_subdirs_if_exist)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/ce_version.cmake)

# The version block of a file of the device: the product's version (the
# project's), the file's own description and name.
function(ce_device_version target device_name description)
  if(NOT description)
    message(FATAL_ERROR "${device_name}: DESCRIPTION is required (its version block carries it)")
  endif()
  ce_version(${target} PRODUCT_VERSION ${PROJECT_VERSION}
             STRINGS ProductName ${PROJECT_NAME} FileDescription "${description}"
                     OriginalFilename ${device_name})
endfunction()

# A shared library of the device: file name and SONAME are the device name
# (for example Talk32.dll), placed in the program folder.
#   ce_device_library(target Name.dll DESCRIPTION "what it is")
function(ce_device_library target device_name)
  cmake_parse_arguments(D "" "DESCRIPTION" "" ${ARGN})
  get_filename_component(stem ${device_name} NAME_WE)
  get_filename_component(ext ${device_name} EXT)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${stem}
    SUFFIX ${ext}
    BUILD_RPATH "$ORIGIN"
    LIBRARY_OUTPUT_DIRECTORY ${CE_DEVICE_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${CE_DEVICE_DIR})
  ce_device_version(${target} ${device_name} "${D_DESCRIPTION}")
  add_dependencies(device ${target})
endfunction()

# A program of the device (for example tarvik.exe), placed in the program folder.
#   ce_device_program(target Name.exe DESCRIPTION "what it is")
function(ce_device_program target device_name)
  cmake_parse_arguments(D "" "DESCRIPTION" "" ${ARGN})
  get_filename_component(stem ${device_name} NAME_WE)
  get_filename_component(ext ${device_name} EXT)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${stem}
    SUFFIX ${ext}
    BUILD_RPATH "$ORIGIN"
    RUNTIME_OUTPUT_DIRECTORY ${CE_DEVICE_DIR})
  ce_device_version(${target} ${device_name} "${D_DESCRIPTION}")
  add_dependencies(device ${target})
endfunction()

# A file made at build time as a resource of a module: the assembler puts
# its bytes into the module, which registers them under its own instance
# handle when it loads, so that FindResource and the loaders find them.
#   ce_module_resource(target ICON 128 FILE path [DEPENDS target ...])
# TYPE is BITMAP, ICON or RCDATA; a NAME of digits is a number.
enable_language(ASM)
function(ce_module_resource target type name)
  cmake_parse_arguments(R "" "FILE" "DEPENDS" ${ARGN})
  set(type_numbers BITMAP 2 ICON 3 RCDATA 10)
  list(FIND type_numbers ${type} at)
  if(at LESS 0 OR NOT R_FILE)
    message(FATAL_ERROR "ce_module_resource(${target} ${type} ${name}): a type of ${type_numbers} and a FILE")
  endif()
  math(EXPR at "${at} + 1")
  list(GET type_numbers ${at} type_number)
  if(name MATCHES "^[0-9]+$")
    set(name_expr "MAKEINTRESOURCE(${name})")
  elseif(name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    set(name_expr "u\"${name}\"")
  else()
    message(FATAL_ERROR "ce_module_resource(${target} ${type} ${name}): a name of digits, letters and _")
  endif()
  set(symbol ce_resource_${type}_${name})
  set(stem ${CMAKE_CURRENT_BINARY_DIR}/${target}_resource_${type}_${name})
  file(GENERATE OUTPUT ${stem}.S CONTENT
"/* Made by ce_module_resource() from the build description. */
    .section .rodata
    .balign 16
    .globl ${symbol}
    .hidden ${symbol}
${symbol}:
    .incbin \"${R_FILE}\"
    .globl ${symbol}_end
    .hidden ${symbol}_end
${symbol}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  file(GENERATE OUTPUT ${stem}.cpp CONTENT
"// Made by ce_module_resource() from the build description.
#include <cstddef>

#include \"base/ce_module.h\"

extern \"C\" const unsigned char ${symbol}[] __attribute__((visibility(\"hidden\")));
extern \"C\" const unsigned char ${symbol}_end[] __attribute__((visibility(\"hidden\")));

namespace {
[[maybe_unused]] const bool registered = (ce::RegisterResource(CE_THIS_MODULE, MAKEINTRESOURCE(${type_number}), ${name_expr},
                                                               ${symbol}, static_cast<size_t>(${symbol}_end - ${symbol})),
                                          true);
}
")
  set_source_files_properties(${stem}.S PROPERTIES OBJECT_DEPENDS ${R_FILE})
  target_sources(${target} PRIVATE ${stem}.S ${stem}.cpp)
  if(R_DEPENDS)
    add_dependencies(${target} ${R_DEPENDS})
  endif()
endfunction()

# A GoogleTest executable registered with ctest, test by test.
#   ce_add_gtest(NAME name SOURCES ... [LIBS ...] [LABELS ...] [ENV VAR=VALUE ...] [XVFB])
# XVFB: the tests start their own X server; they are labelled xvfb and run
# one at a time (they can be run alone with ctest -L xvfb).
# Tests run with the virtual-clock-friendly, silent defaults: no sound card,
# headless screen, the build's device tree as the device root.
function(ce_add_gtest)
  cmake_parse_arguments(T "XVFB" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(env CE_AUDIO=null CE_DISPLAY=headless CE_DEVICE_ROOT_BUILD=${CE_DEVICE_ROOT}
      CE_SOURCE_DIR=${PROJECT_SOURCE_DIR} CE_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0${CE_SANITIZER_LOG}
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1${CE_SANITIZER_LOG}
      TSAN_OPTIONS=second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp${CE_SANITIZER_LOG}
      ${T_ENV})
  if(T_XVFB)
    list(APPEND T_LABELS xvfb)
  endif()
  # Tests are listed from the sources at configure time (TEST, TEST_F, TEST_P).
  gtest_add_tests(TARGET ${T_NAME} SOURCES ${T_SOURCES} TEST_LIST tests)
  set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_XVFB)
    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endfunction()

# A benchmark program (Google Benchmark); built with everything, run by scripts/bench.
# bench/CMakeLists.txt lists them (and the ones left out) for scripts/bench.
function(ce_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY CE_BENCHMARKS ${B_NAME})
endfunction()

# A benchmark this configuration cannot build, and why; scripts/bench fails
# on it rather than pass with one benchmark fewer.
function(ce_skip_bench name reason)
  message(STATUS "bench: ${name} skipped: ${reason}")
  set_property(GLOBAL APPEND PROPERTY CE_BENCHMARKS_SKIPPED "${name} ${reason}")
endfunction()

# A libFuzzer target, built only with -DCE_FUZZ=ON under clang (scripts/fuzz).
function(ce_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT CE_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

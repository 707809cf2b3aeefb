# Helpers that declare the project's libraries, tests, benchmarks and fuzz targets the same way everywhere.

set(OV_WARNINGS -Wall -Wextra -Wpedantic -Werror)
# Simulation results must be identical on every machine and in every build type: no contraction into
# fused multiply-add and never fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(OV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(OV_FUZZ)
  # Libraries get coverage instrumentation; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -D__cpp_concepts=202002L -Wno-macro-redefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ov_add_library(<name> [DEPS <libraries...>])
# Declares the static library of the folder it is called from. Sources are every .cpp below the folder except
# tests (*_test.cpp) and the testing/ folder. When a testing/ folder exists it becomes <name>_testing, a
# library only tests, benchmarks and fuzz targets link. Every *_test.cpp becomes part of one test program
# per library, labelled with the library's name so that `ctest -L <name>` runs exactly its tests.
function(ov_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources "")
  set(tests "")
  set(testing "")
  foreach(src IN LISTS all_sources)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(rel MATCHES "^testing/")
      if(NOT rel MATCHES "_test\\.cpp$")
        list(APPEND testing ${src})
      else()
        list(APPEND tests ${src})
      endif()
    elseif(rel MATCHES "_test\\.cpp$")
      list(APPEND tests ${src})
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${OV_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A library of headers only (or one still being started).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(testing)
    add_library(${name}_testing STATIC ${testing})
    target_compile_options(${name}_testing PRIVATE ${OV_WARNINGS})
    target_link_libraries(${name}_testing PUBLIC ${name})
    if(OV_BUILD_TESTS)
      target_link_libraries(${name}_testing PUBLIC GTest::gtest GTest::gmock)
    endif()
  endif()

  if(OV_BUILD_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_compile_options(${name}_tests PRIVATE ${OV_WARNINGS})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(testing)
      target_link_libraries(${name}_tests PRIVATE ${name}_testing)
    endif()
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${name}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# ov_add_benchmark(<name> <source> [DEPS <libraries...>])
function(ov_add_benchmark name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# ov_add_fuzz_target(<name> <source> [DEPS <libraries...>])
function(ov_add_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY OV_FUZZ_TARGETS ${name})
endfunction()

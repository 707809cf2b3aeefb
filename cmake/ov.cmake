# Helpers that declare the project's libraries, tests, benchmarks and fuzz targets the same way everywhere.

# Warnings are errors only where asked (OV_WERROR, which scripts/test and CI turn on): another compiler
# version finds other warnings, and a user's build must not fail on one.
set(OV_WARNINGS -Wall -Wextra -Wpedantic)
if(OV_WERROR)
  list(APPEND OV_WARNINGS -Werror)
endif()
# Simulation results must be identical on every machine and in every build type: no contraction into
# fused multiply-add and never fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)
# Every library uses threads. libsecret's flags bring -pthread (and with it the macro _REENTRANT) to the
# libraries that use it; every compilation gets it, so that all see the same macros.
add_compile_options(-pthread)
# Paths below the checkout are written relative to it (debug information, source locations of fatal errors),
# so that two checkouts of the same tree compile to the same objects and share one compile cache.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
# GCC collects its garbage whenever its heap has doubled since the last collection, starting from a size it
# picks from the machine's memory (128 MiB here, less on a small machine). A unity source of ours allocates 2
# to 4 GB, so it collects a dozen times; from 1 GiB on it collects once or twice: an eighth less compile time
# for a twelfth more memory, and the same cost on every machine.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-heapsize=1048576)
endif()
# Whether the build type's flags ask for full debug information (-g, -g2, -g3, -ggdb), which makes a unity
# source heavy (the job pools below); the test builds give -g1.
string(TOUPPER "${CMAKE_BUILD_TYPE}" ov_build_type)
set(ov_build_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${ov_build_type}} ")
set(ov_full_debug OFF)
if(ov_build_flags MATCHES " -g(gdb)?[23]? " AND NOT ov_build_flags MATCHES " -g[01] ")
  set(ov_full_debug ON)
endif()
# There the heap may grow by 30 % between collections, not double: the -O2 -g unity source of the stand-in
# host's tests held 3.4 GB instead of 5.0 for 5 % more CPU time (106 CPU-s against 101).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND ov_full_debug)
  add_compile_options(--param=ggc-min-expand=30)
endif()
# clang 16 (the fuzz build's compiler, and the sanitizer test build's) implements the concepts libstdc++ 12's
# <expected> asks for but announces an older level, so the header would hide std::expected: the level it does
# implement is given, which redefines a built-in macro.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L> -Wno-macro-redefined)
endif()

if(OV_SANITIZE AND OV_SANITIZE_THREAD)
  message(FATAL_ERROR "OV_SANITIZE and OV_SANITIZE_THREAD need builds of their own")
endif()

if(OV_SANITIZE)
  # Without UndefinedBehaviorSanitizer's null and alignment checks. At -O0 each tests the pointer behind every
  # member access, member call and reference binding: the null check cost a sixth of the build's compile time,
  # the alignment check another sixth of what was left. AddressSanitizer already stops with a report at any
  # read or write through a null pointer, and our code reads bytes into wider values only by copying them;
  # the fuzz build, which feeds the decoders arbitrary bytes, keeps both checks.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 16 looks for uses of a returned function's locals at run time by default (g++ 12 does not): each
    # call with an addressed local then takes its frame from the heap, a sixth of some tests' time.
    add_compile_options(-fsanitize-address-use-after-return=never)
  endif()
endif()

if(OV_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()
# The options of what the ThreadSanitizer build compiles for the warnings the optimiser finds and never runs
# (ov_add_library's <name>_test_objects, which it does not link either; the benchmarks, the game and the tools,
# which it links through ov_link_unrun): no debug information, and no ThreadSanitizer instrumentation, which
# took a ninth to a fifth of each such compile. Instrumented or not, GCC 12 at -O2
# finds a few false -Wmaybe-uninitialized and -Warray-bounds warnings in moves of strings and of optional
# vectors; the code that drew them is written so as not to (see `Receiver::take_front` in
# ov_platform/internal/channel.hpp).
set(OV_UNRUN_OPTIONS -fno-sanitize=thread -g0)
# Nor the optimisations of the machine code: GCC finds those warnings in its GIMPLE passes, which run
# before any of the RTL passes these options turn off (register allocation by regions, scheduling, RTL
# common subexpressions, dead stores, if-conversion, forward propagation, block order, alignment). The
# GIMPLE that leaves the middle end is the same byte for byte (-fdump-tree-optimized of a unity source of
# tests, with and without them), and each such compile takes a tenth to a fifth less CPU time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND OV_UNRUN_OPTIONS
    -fira-region=one -fno-schedule-insns2 -fno-schedule-fusion -fno-gcse -fno-cse-follow-jumps
    -fno-rerun-cse-after-loop -fno-dse -fno-if-conversion -fno-if-conversion2 -fno-forward-propagate
    -fno-cprop-registers -fno-ree -fno-split-wide-types -fno-auto-inc-dec -fno-peephole2 -fno-caller-saves
    -fno-crossjumping -fno-lra-remat -fno-shrink-wrap -fno-ipa-ra -fno-reorder-blocks
    -fno-reorder-blocks-and-partition -fno-align-functions -fno-align-jumps -fno-align-loops -fno-align-labels)
endif()

if(OV_FUZZ)
  # Libraries get coverage instrumentation; only the fuzz targets link libFuzzer's main. Undefined behaviour
  # stops the target like a crash, so that libFuzzer keeps the input (a recovered report is one line on
  # the terminal and nothing in build/fuzz/crashes).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

include(CheckLinkerFlag)
# GNU ld spends seconds on each sanitizer test program; mold and lld link the same objects in a fraction of
# that. The first one installed is used (scripts/setup installs lld).
if(OV_FAST_LINKER)
  foreach(linker IN ITEMS mold lld)
    check_linker_flag(CXX -fuse-ld=${linker} OV_LINKER_${linker})
    if(OV_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()

# The test builds take a lot of disk: the sanitizer build's programs link the whole game a few dozen times, and
# CI builds it and the thread-sanitizer build side by side. The libraries are thin archives (lists of the
# objects beside them, not copies of them); the linker compresses the programs' debug information (about 100
# MB of a 340 MB sanitizer program, a quarter of it compressed, for a second of the linker's threads); and the
# sanitizer build's programs are not position-independent, which drops their 40 MB of load-time relocations.
# Together the sanitizer build is about a third smaller.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib OV_LINKER_COMPRESSES_DEBUG)
if(OV_LINKER_COMPRESSES_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
if(OV_SANITIZE)
  add_link_options(-no-pie)
endif()

# With OV_UNITY, each library, its testing library and its test program compile as a few unity sources of up
# to this many files: the headers (GoogleTest, {fmt}, the standard library) and the templates they share are
# then compiled once per unity source instead of once per file. A file that leans on an include of the file
# before it in its unity source builds there and nowhere else: the plain build (OV_UNITY off, the default)
# is the one to show it. 64 files a source for both compilers: a unity source of 64 of our tests takes clang
# (the sanitizer build's compiler, given no precompiled header, so it parses the headers again in each unity
# source) under 2 GB, and there twice the files a source cost the sanitizer build's ov_sim a seventh less CPU
# time than 32; g++ at -O2 (the thread-sanitizer build) builds the folder of ov_app's tests in 2,976 CPU-s
# against 3,191 with 32 files a source, the same compiles otherwise.
set(OV_UNITY_BATCH 64 CACHE STRING "Files in each unity source of an OV_UNITY build")
# Full debug information is what makes a unity source heavy: with g++ at -O2 -g (a plain RelWithDebInfo
# configure) one of 64 of ov_app's tests held 5.7 GB, the 32 files of either half 3.9 and 3.5 GB, in 133
# CPU-s together against its 132. There the test programs' unity sources hold 32 files.
set(OV_UNITY_TEST_BATCH "" CACHE STRING
  "Files in each unity source of a test program (empty: 32 in a g++ build with full debug information, else OV_UNITY_BATCH)")
set(ov_unity_test_batch ${OV_UNITY_TEST_BATCH})
if(NOT ov_unity_test_batch)
  set(ov_unity_test_batch ${OV_UNITY_BATCH})
  if(ov_full_debug AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(ov_unity_test_batch 32)
  endif()
endif()

# How many jobs run at once is bounded by memory in the build folder itself, by Ninja's job pools, so that
# `ninja` with its default of cores + 2 jobs fits as well as scripts/build-jobs' one a core does. Peak memory
# of the heaviest jobs of each kind, measured one at a time (/usr/bin/time -v; g++ 12, clang 16, lld), in GB:
# - g++ -O2 -g (a plain RelWithDebInfo configure): with the heap growing by 30 % between collections (above), a
#   unity source of the stand-in host's tests 3.4 (5.0 when the heap doubles), of ov_app's tests 3.5 (4.5; 5.7
#   with 64 files), ov_sim's first 3.2 (4.3); measured when the heap doubled, the host's own 3.5, other unity
#   sources up to 2.4 (ov_platform's), one file 2.0 (tools/service_attacks), a link 2.8 (ov_app's tests).
# - g++ -O3 (Release, scripts/play): ov_sim's first unity source 3.4, ov_app's 3.0; others up to 2.4 (ov_host);
#   a link 0.2.
# - g++ -O2 -g1 with ThreadSanitizer (build/tsan): a unity source of ov_app's tests 3.5; others up to 2.5 (the
#   host's tests); one file 1.4; a link 0.8.
# - clang -O0 -g1 with AddressSanitizer and UndefinedBehaviorSanitizer (build/test): ov_app's tests 2.1; others
#   2.0 (the host's tests); one file 0.8; a link 2.9 (the fuzz replays).
# The unity sources of OV_HEAVY_TARGETS compile in the pool `ov_heavy`, every other compile in `ov_compile`,
# and links in `ov_link`. Of the machine's memory less 1 GiB (OV_BUILD_MEMORY_MIB to give less), links get a
# quarter (one or two at once: the linker has threads of its own), the heavy compiles half of the rest (one at
# least) and the other compiles what is left, each pool counting the figure of its kind of job below. So a
# machine of 8 GB and 4 cores builds the game (Release) one heavy and one other compile at a time, and a
# RelWithDebInfo unity build with tests one compile at a time; one of 24 GiB (23.4 GiB of MemTotal) runs 3
# heavy and 4 other compiles in Release and in build/tsan, 4 and 5 in build/test, 2 and 4 at -O2 -g.
# Generators other than Ninja have no pools: there `cmake --build` runs one job unless told more.
set(OV_HEAVY_TARGETS ov_app ov_app_testing ov_app_tests ov_app_test_objects ov_sim ov_sim_tests ov_sim_test_objects
  ov_host ov_host_tests)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND ov_full_debug)
  set(ov_heavy_mib 3500)
  set(ov_other_mib 2400)
  set(ov_one_mib 2000)
  set(ov_link_mib 2800)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ov_heavy_mib 3400)
  set(ov_other_mib 2400)
  set(ov_one_mib 1400)
  set(ov_link_mib 1024)
else()
  set(ov_heavy_mib 2100)
  set(ov_other_mib 2000)
  set(ov_one_mib 1024)
  if(ov_full_debug)
    # scripts/fuzz's build (RelWithDebInfo, one file a compile), not measured: as g++'s.
    set(ov_one_mib 1536)
  endif()
  set(ov_link_mib 2900)
endif()
if(NOT OV_UNITY)
  set(ov_other_mib ${ov_one_mib})
endif()
set(OV_BUILD_MEMORY_MIB "" CACHE STRING
  "Memory the build's jobs may take together in MiB (empty: the machine's, less 1 GiB for the rest)")
if(OV_BUILD_MEMORY_MIB)
  set(ov_budget ${OV_BUILD_MEMORY_MIB})
else()
  cmake_host_system_information(RESULT ov_memory QUERY TOTAL_PHYSICAL_MEMORY)
  math(EXPR ov_budget "${ov_memory} - 1024")
endif()
math(EXPR ov_link_jobs "${ov_budget} / 4 / ${ov_link_mib}")
if(ov_link_jobs GREATER 2)
  set(ov_link_jobs 2)
elseif(ov_link_jobs LESS 1)
  set(ov_link_jobs 1)
endif()
math(EXPR ov_compile_budget "${ov_budget} - ${ov_link_jobs} * ${ov_link_mib}")
set(ov_heavy_jobs 0)
if(OV_UNITY)
  math(EXPR ov_heavy_jobs "${ov_compile_budget} / 2 / ${ov_heavy_mib}")
  if(ov_heavy_jobs LESS 1)
    set(ov_heavy_jobs 1)
  endif()
endif()
math(EXPR ov_compile_jobs "(${ov_compile_budget} - ${ov_heavy_jobs} * ${ov_heavy_mib}) / ${ov_other_mib}")
set(CMAKE_JOB_POOL_COMPILE ov_compile)
if(OV_UNITY AND ov_compile_jobs LESS 1)
  # Not room for a heavy compile beside another: every compile takes its turn in the heavy pool.
  set(CMAKE_JOB_POOL_COMPILE ov_heavy)
  set(ov_compile_jobs 1)
elseif(ov_compile_jobs LESS 1)
  set(ov_compile_jobs 1)
endif()
if(ov_heavy_jobs LESS 1)
  set(ov_heavy_jobs 1)
endif()
set_property(GLOBAL PROPERTY JOB_POOLS ov_heavy=${ov_heavy_jobs} ov_compile=${ov_compile_jobs} ov_link=${ov_link_jobs})
set(CMAKE_JOB_POOL_PRECOMPILE_HEADER ${CMAKE_JOB_POOL_COMPILE})
set(CMAKE_JOB_POOL_LINK ov_link)
if(CMAKE_GENERATOR MATCHES "Ninja")
  if(OV_UNITY)
    set(ov_heavy_said "heavy compiles ${ov_heavy_jobs} (${ov_heavy_mib} MiB each), ")
  else()
    set(ov_heavy_said "")
  endif()
  if(CMAKE_JOB_POOL_COMPILE STREQUAL "ov_heavy")
    set(ov_other_said "no other compile beside them")
  else()
    set(ov_other_said "other compiles ${ov_compile_jobs} (${ov_other_mib} MiB)")
  endif()
  message(STATUS "Jobs at once in ${ov_budget} MiB: ${ov_heavy_said}${ov_other_said}, "
    "links ${ov_link_jobs} (${ov_link_mib} MiB)")
endif()

# Sets `out` to a program's path inside the build folder, the same text in every checkout. A test that starts
# one of the build's programs is given this and joins it to ov_base::testing::build_tree(), so that its object
# does not depend on where the checkout is and the compile cache serves it to the next checkout.
function(ov_program_in_build out target)
  set(${out} "$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,${CMAKE_BINARY_DIR}>" PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY OV_STARTED_PROGRAMS ${target})
endfunction()

# ov_folder_programs(<out> <folder>...): sets `out` to the programs (executables) the folders and their
# subfolders declare.
function(ov_folder_programs out)
  set(programs "")
  foreach(folder IN LISTS ARGN)
    get_property(subdirs DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(dir IN ITEMS ${folder} ${subdirs})
      get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
          list(APPEND programs ${target})
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${programs} PARENT_SCOPE)
endfunction()

# ov_link_unrun(<program>...): the programs a build links only to show that they link (what scripts/test's builds
# never start: benchmarks, tools, the game, fuzz targets, seed writers) are linked without symbols or debug
# information (--strip-all), so the linker skips the debug sections that are most of its input; an undefined or
# a twice defined symbol still fails the link. Their link launcher, cmake/link_check, then puts a script in the
# program's place that says so and fails: the fuzz targets alone took 6.7 GB of the sanitizer build's disk (22
# of them link the application, 171 MB each at -O0 with AddressSanitizer), the benchmarks 1.6 GB of the
# thread-sanitizer build's.
function(ov_link_unrun)
  foreach(program IN LISTS ARGN)
    target_link_options(${program} PRIVATE -Wl,--strip-all)
    set_property(TARGET ${program} PROPERTY CXX_LINKER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/link_check)
  endforeach()
endfunction()

# Of scripts/test's two builds, the programs of `folders` (the game and the tools) that neither a test starts
# (ov_program_in_build) nor the build runs (a custom target's OV_RUNS property, as `ui_atlas` runs ui_bake) are
# compiled with `options` (no sanitizer, no debug information):
# - with OV_LINK_RUN_ONLY (the sanitizer build) for their warnings and not linked: their own sources compile as
#   an object library, `<program>_objects`, with the program's definitions, include folders and options; the
#   program stays a target of the build folder, built by name only. Sources of the libraries (src/ov_*) that a
#   program compiles in are compiled in their libraries already.
# - with OV_LINK_UNRUN (the thread-sanitizer build) as the programs themselves, linked by ov_link_unrun, so that
#   CI links every program of the tree once.
# Test programs (`*_test`, `*_tests`) are linked as usual. The thread-sanitizer build holds no tests of these
# folders, so none of its programs is kept; the sanitizer build does not link the tools only a developer runs.
function(ov_compile_only_unrun options)
  if(NOT OV_LINK_RUN_ONLY AND NOT OV_LINK_UNRUN)
    return()
  endif()
  ov_folder_programs(programs ${ARGN})
  # Kept: test programs, the programs they start, and what the build runs for the programs it links (the kept
  # ones; with OV_LINK_UNRUN every one).
  get_property(kept GLOBAL PROPERTY OV_STARTED_PROGRAMS)
  foreach(program IN LISTS programs)
    if(program MATCHES "_tests?$")
      list(APPEND kept ${program})
    endif()
  endforeach()
  set(queue ${kept})
  if(OV_LINK_UNRUN)
    set(queue ${programs})
  endif()
  while(queue)
    list(POP_FRONT queue program)
    if(NOT TARGET ${program})
      continue()
    endif()
    get_target_property(deps ${program} MANUALLY_ADDED_DEPENDENCIES)
    foreach(dep IN LISTS deps)
      if(TARGET ${dep})
        get_target_property(runs ${dep} OV_RUNS)
        foreach(run IN LISTS runs)
          if(NOT run IN_LIST kept)
            list(APPEND kept ${run})
            list(APPEND queue ${run})
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  foreach(program IN LISTS programs)
    if(program IN_LIST kept)
      continue()
    endif()
    if(OV_LINK_UNRUN)
      target_compile_options(${program} PRIVATE ${options})
      ov_link_unrun(${program})
      continue()
    endif()
    ov_program_parts(${program})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/ov_[a-z_]+/")
    set_target_properties(${program} PROPERTIES EXCLUDE_FROM_ALL ON)
    if(NOT sources)
      continue()
    endif()
    set(objects ${program}_objects)
    add_library(${objects} OBJECT ${sources})
    target_link_libraries(${objects} PRIVATE ${libraries})
    foreach(property IN ITEMS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES COMPILE_OPTIONS)
      get_target_property(value ${program} ${property})
      if(value)
        set_property(TARGET ${objects} PROPERTY ${property} "${value}")
      endif()
    endforeach()
    target_compile_options(${objects} PRIVATE ${options})
  endforeach()
endfunction()

# Turns on the unity build of one target, leaving out the files of `skip`. The unity sources are written here
# rather than by CMake's UNITY_BUILD, which includes each file by its absolute path: these include it by its
# path from the checkout, so that a unity source is the same text in every checkout and a fresh clone finds
# its objects in the compile cache without preprocessing it first (ccache's direct mode). The batches are
# CMake's: the target's .cpp files in order, up to OV_UNITY_BATCH each (a test program's up to
# ov_unity_test_batch). The unity sources of OV_HEAVY_TARGETS compile in the job pool of heavy compiles.
function(ov_unity target skip)
  if(NOT OV_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(kept "")
  set(batch "")
  set(count 0)
  set(index 0)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(most ${OV_UNITY_BATCH})
  if(target MATCHES "_tests?$|_test_objects$")
    set(most ${ov_unity_test_batch})
  endif()
  if(target IN_LIST OV_HEAVY_TARGETS)
    set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE ov_heavy)
  endif()
  foreach(source IN LISTS sources)
    set(path ${source})
    if(NOT IS_ABSOLUTE ${path})
      set(path ${dir}/${path})
    endif()
    if(NOT path MATCHES "\\.cpp$" OR path IN_LIST skip)
      list(APPEND kept ${source})
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL most)
      file(GENERATE OUTPUT ${folder}/unity_${index}.cpp CONTENT "// Made by ov_unity (cmake/ov.cmake).\n${batch}")
      list(APPEND kept ${folder}/unity_${index}.cpp)
      set(batch "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    file(GENERATE OUTPUT ${folder}/unity_${index}.cpp CONTENT "// Made by ov_unity (cmake/ov.cmake).\n${batch}")
    list(APPEND kept ${folder}/unity_${index}.cpp)
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# With OV_PCH (and tests on), test programs and testing libraries reuse one precompiled header of GoogleTest,
# {fmt} and the standard headers most of them include, parsed once for the whole build. Like a unity build it
# can hide a missing include, which the plain build shows.
set(OV_PCH_HEADERS
  <gtest/gtest.h> <fmt/format.h>
  <algorithm> <array> <cmath> <cstdint> <expected> <functional> <limits> <map> <memory> <optional> <set>
  <span> <string> <string_view> <thread> <utility> <vector>)

# clang is not given one: it writes the absolute path of the header it was made from into it and refuses it
# once that file is gone, so a precompiled header that the compile cache made in another checkout (whose
# users would then compile here against it) fails the build when that checkout has been removed; and clang
# parses these headers fast enough that one saves it under two seconds a unity source.
# ov_pch(<target> [UNLINKED]): UNLINKED is for the ThreadSanitizer build's unlinked test objects, compiled with
# OV_UNRUN_OPTIONS: they get a header of their own made with the same options, since GCC refuses one made
# with -fsanitize=thread (which defines __SANITIZE_THREAD__) in a compile without it.
function(ov_pch target)
  if(NOT OV_PCH OR NOT OV_BUILD_TESTS OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  set(pch ov_test_pch)
  set(options "")
  if(ARGC GREATER 1)
    set(pch ov_test_objects_pch)
    set(options ${OV_UNRUN_OPTIONS})
  endif()
  if(NOT TARGET ${pch})
    # The header is only used where the compiler finds the same macros as here: -Winvalid-pch turns a
    # refusal into an error rather than a silently slower build.
    add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
    target_compile_options(${pch} PRIVATE ${OV_WARNINGS} -Winvalid-pch ${options})
    target_link_libraries(${pch} PRIVATE GTest::gtest fmt::fmt Threads::Threads)
    target_precompile_headers(${pch} PRIVATE ${OV_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# A test program of more than OV_SHARD_ABOVE test files runs as several CTest tests of about
# OV_TEST_FILES_PER_SHARD files each, so that a large program does not run alone at the end of a parallel run
# while the other cores wait. Shards of one program run at the same time, so only a program whose tests share
# nothing outside the process may be sharded: ov_sim's do not (ov_platform's clipboard tests share the X
# display's clipboard).
set(OV_SHARD_ABOVE 60)
set(OV_TEST_FILES_PER_SHARD 16)
if(OV_SANITIZE_THREAD)
  # There the programs hold only the thread tests, most of them long replays on one and on eight threads.
  set(OV_SHARD_ABOVE 16)
  set(OV_TEST_FILES_PER_SHARD 4)
endif()

# Sets `<out>` to the GoogleTest filter patterns of `files`' tests, a suite at a time: "Suite.*" for a suite
# run whole, and `<out>_count_<i>` to the number of tests the i-th pattern holds. A suite larger than a fair
# share of the tests over `shards` is split into patterns of single tests, or its shard would run alone at
# the end (its shared set-up is then made once a part); under the thread checker every plain suite is, as
# there the programs hold few tests, long ones, and no suite of theirs shares a fixture (a suite of a few
# minutes' in-play frames ran alone at the end). Suites of parameters or types are always whole ("*/Suite.*",
# "Suite/*").
function(ov_test_suites out files shards)
  set(order "")
  set(total 0)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*,[ \t]*([A-Za-z_][A-Za-z0-9_]*)")
        continue()
      endif()
      set(kind ${CMAKE_MATCH_1})
      set(suite ${CMAKE_MATCH_2})
      if(NOT DEFINED tests_${suite})
        list(APPEND order ${suite})
        set(tests_${suite} "")
        set(kind_${suite} plain)
      endif()
      list(APPEND tests_${suite} "${suite}.${CMAKE_MATCH_3}")
      math(EXPR total "${total} + 1")
      if(kind STREQUAL "TEST_P")
        set(kind_${suite} parameters)
      elseif(kind MATCHES "^TYPED_TEST")
        set(kind_${suite} types)
      endif()
    endforeach()
  endforeach()
  math(EXPR most "(${total} + ${shards} - 1) / ${shards}")
  if(OV_SANITIZE_THREAD)
    set(most 0)
  endif()
  set(patterns "")
  set(index 0)
  foreach(suite IN LISTS order)
    list(LENGTH tests_${suite} count)
    if(kind_${suite} STREQUAL "parameters")
      list(APPEND patterns "*/${suite}.*")
      set(${out}_count_${index} ${count} PARENT_SCOPE)
      math(EXPR index "${index} + 1")
    elseif(kind_${suite} STREQUAL "types")
      list(APPEND patterns "${suite}/*")
      set(${out}_count_${index} ${count} PARENT_SCOPE)
      math(EXPR index "${index} + 1")
    elseif(count GREATER most)
      foreach(test IN LISTS tests_${suite})
        list(APPEND patterns "${test}")
        set(${out}_count_${index} 1 PARENT_SCOPE)
        math(EXPR index "${index} + 1")
      endforeach()
    else()
      list(APPEND patterns "${suite}.*")
      set(${out}_count_${index} ${count} PARENT_SCOPE)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${out} "${patterns}" PARENT_SCOPE)
endfunction()

# Adds the CTest test(s) of a library's test program: one, or one per shard (`<name>_shard<i>`), each with
# the library's label. A shard runs whole suites (so a fixture made once a suite is made once, not once in
# every shard as GoogleTest's own sharding, which deals tests out one by one, would have it), the largest
# first onto the shard holding the fewest tests so far. The last shard runs every test the others do not,
# so a suite this listing does not see (a new file before the next configure, a macro of our own) still runs
# exactly once. Shards start longest first: their cost is their share of the tests.
function(ov_add_test_shards name program files)
  list(LENGTH files count)
  math(EXPR shards "(${count} + ${OV_TEST_FILES_PER_SHARD} - 1) / ${OV_TEST_FILES_PER_SHARD}")
  if(count LESS_EQUAL OV_SHARD_ABOVE OR shards LESS_EQUAL 1)
    add_test(NAME ${name} COMMAND ${program})
    set_tests_properties(${name} PROPERTIES LABELS ${name} COST ${count})
    return()
  endif()
  ov_test_suites(patterns "${files}" ${shards})
  # Largest first: each pattern's count as a fixed-width key, sorted down.
  set(keyed "")
  set(index 0)
  foreach(pattern IN LISTS patterns)
    math(EXPR key "1000000 + ${patterns_count_${index}}")
    list(APPEND keyed "${key}|${index}")
    math(EXPR index "${index} + 1")
  endforeach()
  list(SORT keyed ORDER DESCENDING)
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(load_${shard} 0)
    set(filter_${shard} "")
  endforeach()
  foreach(entry IN LISTS keyed)
    string(REGEX REPLACE "^[0-9]+\\|" "" index "${entry}")
    list(GET patterns ${index} pattern)
    set(best 0)
    foreach(shard RANGE ${last})
      if(load_${shard} LESS load_${best})
        set(best ${shard})
      endif()
    endforeach()
    math(EXPR load_${best} "${load_${best}} + ${patterns_count_${index}}")
    list(APPEND filter_${best} "${pattern}")
  endforeach()
  set(others "")
  foreach(shard RANGE ${last})
    if(shard LESS last)
      list(APPEND others ${filter_${shard}})
      string(REPLACE ";" ":" filter "${filter_${shard}}")
      if(filter STREQUAL "")
        # Nothing dealt to it: a pattern no test can match keeps it an empty run rather than the whole program.
        set(filter "-*")
      endif()
    else()
      string(REPLACE ";" ":" filter "-${others}")
      if(filter STREQUAL "-")
        set(filter "*")
      endif()
    endif()
    add_test(NAME ${name}_shard${shard} COMMAND ${program} --gtest_filter=${filter})
    set(cost ${load_${shard}})
    if(cost LESS 1)
      set(cost 1)
    endif()
    set_tests_properties(${name}_shard${shard} PROPERTIES LABELS ${name} COST ${cost})
  endforeach()
endfunction()

# ov_add_library(<name> [DEPS <libraries...>] [SAMPLE_DEPS <libraries...>] [SAMPLE_ALONE] [TEST_DEPS <libraries...>]
#                [THREAD_TESTS <files...>] [TEST_SUPPORT <files...>] [UNITY_SKIP <files...>])
# Declares the static library of the folder it is called from. Sources are every .cpp below the folder except
# tests (*_test.cpp) and the testing/ folder, whose *_main.cpp files are mains of test programs that the
# library's CMakeLists.txt hands out (ov_gpu's testing/gpu_test_main.cpp). When a testing/ folder exists it
# becomes <name>_testing, a library only tests, benchmarks and fuzz targets link. Every *_test.cpp becomes
# part of one test program per library, labelled with the library's name so that `ctest -L <name>` runs
# exactly its tests. The program is one CTest test (a sanitizer test program takes about half a CPU-second to
# start, more than most of its tests take to run), or a few shards of it when it is large (OV_SHARD_ABOVE);
# with OV_CTEST_PER_TEST each of its tests is a CTest test of its own instead. The sample/ folder, when there
# is one, becomes <name>_sample: the writers of the sample world's files of this library (chunks, realm files,
# models, sound banks), which make_sample_world writes the world the program plays with (make_sample_banks its
# sound banks) and the tests write their own files with. It is no test code: the testing library and the tests
# link it, and so do the tools.
# - DEPS: the libraries this one links (and its users with it).
# - SAMPLE_DEPS: the libraries the sample library links besides this one (the sample libraries below it).
# - SAMPLE_ALONE: the sample library links SAMPLE_DEPS only, not this library: its writers use nothing of it
#   and write files from what lies below (ov_app's, whose library would bring the renderer, the GPU layer and
#   SDL2 into a tool that only writes files).
# - TEST_DEPS: further libraries only the test program links, usually another library's testing or sample
#   library (`ov_realm_sample` for tests that write realm files).
# - THREAD_TESTS: the test files, relative to the folder, whose tests start threads or share values between
#   threads (directly or through the library's jobs and lanes). A build with OV_SANITIZE_THREAD makes the
#   test program of these files only, so ThreadSanitizer runs where races can be and nowhere else. Add a
#   file here when one of its tests starts a thread.
# - TEST_SUPPORT: *_test.cpp files, relative to the folder, that hold no tests but code every test program of
#   the library needs, the ThreadSanitizer one too (a replaced `operator new` that tests count allocations
#   with). They are part of the test program rather than of the testing library, so that benchmarks linking
#   that library can bring their own.
# - UNITY_SKIP: files, relative to the folder, that compile on their own in a unity build (OV_UNITY), because
#   a name local to the file (in an anonymous namespace, or a macro) clashes with another file's, or because
#   the file alone is given a definition (the checkout's path in ov_base's source_tree.cpp).
# - HOT: library files, relative to the folder, that the tests spend most of their time in (the mixer's
#   per-sample loops). In a Debug build they compile on their own at -O2, still with the sanitizers: at -O0
#   every `std::array` subscript is a call, and one test of them took a minute. Floating-point results do not
#   change (-ffp-contract=off, no fast maths, in every build).
function(ov_add_library name)
  cmake_parse_arguments(ARG "SAMPLE_ALONE" "" "DEPS;SAMPLE_DEPS;TEST_DEPS;THREAD_TESTS;TEST_SUPPORT;UNITY_SKIP;HOT" ${ARGN})
  list(TRANSFORM ARG_THREAD_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM ARG_TEST_SUPPORT PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM ARG_UNITY_SKIP PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM ARG_HOT PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND ARG_HOT)
    # A precompiled header made at -O0 cannot be used at -O2 (GCC refuses it, and -Winvalid-pch is an error).
    set_source_files_properties(${ARG_HOT} PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON)
    list(APPEND ARG_UNITY_SKIP ${ARG_HOT})
  endif()
  foreach(file IN LISTS ARG_THREAD_TESTS ARG_TEST_SUPPORT ARG_UNITY_SKIP)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "ov_add_library(${name}): ${file} does not exist")
    endif()
  endforeach()
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources "")
  set(tests "")
  set(testing "")
  set(sample "")
  foreach(src IN LISTS all_sources)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(rel MATCHES "^testing/.*_main\\.cpp$")
      # A test program's own main, which the library's CMakeLists.txt adds to the programs that want it.
      continue()
    elseif(rel MATCHES "^sample/" AND NOT rel MATCHES "_test\\.cpp$")
      list(APPEND sample ${src})
    elseif(rel MATCHES "^testing/")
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
    ov_unity(${name} "${ARG_UNITY_SKIP}")
  else()
    # A library of headers only (or one still being started).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(sample)
    add_library(${name}_sample STATIC ${sample})
    target_compile_options(${name}_sample PRIVATE ${OV_WARNINGS})
    if(ARG_SAMPLE_ALONE)
      target_link_libraries(${name}_sample PUBLIC ${ARG_SAMPLE_DEPS})
    else()
      target_link_libraries(${name}_sample PUBLIC ${name} ${ARG_SAMPLE_DEPS})
    endif()
    ov_unity(${name}_sample "${ARG_UNITY_SKIP}")
  endif()

  if(testing)
    add_library(${name}_testing STATIC ${testing})
    target_compile_options(${name}_testing PRIVATE ${OV_WARNINGS})
    target_link_libraries(${name}_testing PUBLIC ${name})
    if(sample)
      target_link_libraries(${name}_testing PUBLIC ${name}_sample)
    endif()
    ov_unity(${name}_testing "${ARG_UNITY_SKIP}")
    ov_pch(${name}_testing)
    # Every testing library may digest what it builds (`ov_base::testing::Digest`).
    if(NOT name STREQUAL "ov_base")
      target_link_libraries(${name}_testing PUBLIC ov_base_testing)
    endif()
    if(TARGET GTest::gtest)
      target_link_libraries(${name}_testing PUBLIC GTest::gtest GTest::gmock)
    endif()
  endif()

  if(OV_SANITIZE_THREAD)
    # The other test files are compiled, not linked or run: this -O2 build is the one that shows the warnings
    # only the optimiser finds, in every file of the tree.
    set(unthreaded ${tests})
    if(ARG_THREAD_TESTS OR ARG_TEST_SUPPORT)
      list(REMOVE_ITEM unthreaded ${ARG_THREAD_TESTS} ${ARG_TEST_SUPPORT})
    endif()
    if(OV_BUILD_TESTS AND unthreaded)
      add_library(${name}_test_objects OBJECT ${unthreaded})
      target_compile_options(${name}_test_objects PRIVATE ${OV_WARNINGS} ${OV_UNRUN_OPTIONS})
      ov_unity(${name}_test_objects "${ARG_UNITY_SKIP}")
      ov_pch(${name}_test_objects UNLINKED)
      target_link_libraries(${name}_test_objects PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock)
      if(testing)
        target_link_libraries(${name}_test_objects PRIVATE ${name}_testing)
      endif()
      if(sample)
        target_link_libraries(${name}_test_objects PRIVATE ${name}_sample)
      endif()
    endif()
    set(tests ${ARG_THREAD_TESTS})
    if(tests)
      list(APPEND tests ${ARG_TEST_SUPPORT})
    endif()
  endif()
  if(OV_BUILD_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_compile_options(${name}_tests PRIVATE ${OV_WARNINGS})
    ov_unity(${name}_tests "${ARG_UNITY_SKIP}")
    ov_pch(${name}_tests)
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(NOT name STREQUAL "ov_base")
      target_link_libraries(${name}_tests PRIVATE ov_base_testing)
    endif()
    if(testing)
      target_link_libraries(${name}_tests PRIVATE ${name}_testing)
    endif()
    if(sample)
      target_link_libraries(${name}_tests PRIVATE ${name}_sample)
    endif()
    if(OV_CTEST_PER_TEST)
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${name}
        DISCOVERY_TIMEOUT 60)
    else()
      ov_add_test_shards(${name} ${name}_tests "${tests}")
    endif()
  endif()
endfunction()

# Sources of several programs compiled as one (the fuzz replays), so that the headers they share are compiled
# once: each file sits in a namespace of its own after every header it includes (so that its own includes are
# done by then, and names local to two files do not clash).
# ov_wrapped_add(<group> <namespace> <source> [BEFORE <text>] [AFTER <text>]) adds a file (an absolute path below
# the checkout) to a group, with the text before and after its include; ov_wrapped_write(<group> <file>
# <comment>) writes the group's source.
# ov_program_parts(<target>): sets `folder` (the name of the target's folder), `sources` (its sources as absolute
# paths) and `libraries` (what it links) in the caller, used with ov_wrapped_add.
function(ov_program_parts target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(listed ${target} SOURCES)
  get_target_property(linked ${target} LINK_LIBRARIES)
  set(absolute "")
  foreach(source IN LISTS listed)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    list(APPEND absolute ${source})
  endforeach()
  get_filename_component(name ${dir} NAME)
  set(folder ${name} PARENT_SCOPE)
  set(sources ${absolute} PARENT_SCOPE)
  set(libraries ${linked} PARENT_SCOPE)
endfunction()

function(ov_wrapped_add group space source)
  cmake_parse_arguments(ARG "" "BEFORE;AFTER" "" ${ARGN})
  get_filename_component(dir ${source} DIRECTORY)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
  file(STRINGS ${source} includes REGEX "^#include ")
  foreach(line IN LISTS includes)
    # A file beside the source is included by its path from the checkout.
    string(REGEX REPLACE "^#include \"([^/\"]+)\"" "#include \"${folder}/\\1\"" line "${line}")
    set_property(GLOBAL APPEND PROPERTY OV_WRAPPED_HEAD_${group} "${line}")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY OV_WRAPPED_BODY_${group}
    "\nnamespace ${space} {\n${ARG_BEFORE}#include \"${rel}\"\n${ARG_AFTER}}  // namespace ${space}\n")
endfunction()

function(ov_wrapped_write group file comment)
  get_property(head GLOBAL PROPERTY OV_WRAPPED_HEAD_${group})
  get_property(body GLOBAL PROPERTY OV_WRAPPED_BODY_${group})
  list(REMOVE_DUPLICATES head)
  list(JOIN head "\n" head)
  file(GENERATE OUTPUT ${file} CONTENT "// ${comment}\n${head}\n${body}")
endfunction()

# ov_add_benchmark(<name> <source> [DEPS <libraries...>])
# A benchmark links the libraries whose code it measures rather than compiling their files in (ov_check_sources).
# With OV_LINK_UNRUN (the thread-sanitizer build of scripts/test, which never runs one; scripts/bench runs
# Release ones) it is compiled for the warnings only the optimiser finds and linked bare (ov_link_unrun).
function(ov_add_benchmark name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY OV_BENCH_TARGETS ${name})
  if(OV_LINK_UNRUN)
    target_compile_options(${name} PRIVATE ${OV_UNRUN_OPTIONS})
    ov_link_unrun(${name})
  endif()
endfunction()

# ov_add_fuzz_target(<name> <source> [DEPS <libraries...>])
# With OV_FUZZ, a libFuzzer target. In a sanitizer build with tests (OV_FUZZ_REPLAY) the same source becomes part
# of one plain program, ov_fuzz_replays (fuzz/CMakeLists.txt), and a CTest test (label `fuzz`) that runs it over
# the inputs kept for the target: fuzz/<library>/seeds/<name>/ and fuzz/<library>/crashes/<name>/ (inputs that
# once crashed it, kept after the fix). There the target itself is linked too, bare (ov_link_unrun), when the
# compiler is clang, which has libFuzzer: the sources and libraries it names must link as they do in
# scripts/fuzz's build. Under g++ it is only declared.
function(ov_add_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${OV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY OV_FUZZ_TARGETS ${name})
  if(OV_FUZZ OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  if(OV_FUZZ)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY OV_FUZZ_REPLAYS ${name})
  add_test(NAME fuzz_${name} COMMAND ov_fuzz_replays ${name} ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name}
           ${CMAKE_CURRENT_SOURCE_DIR}/crashes/${name})
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz)
endfunction()

# ov_check_sources(<program>...): fails the configure when a program compiles in a file of a library that it
# links too, directly or through another library (src/<library>/x.cpp belongs to <library>, testing/x.cpp to
# <library>_testing, sample/x.cpp to <library>_sample). The plain build links such a program, taking the file's
# object from the program; in a unity build (OV_UNITY) the library's unity source that holds the file also holds
# what else the program calls, and the link fails on the symbols defined twice. With BENCHMARK it fails on any
# file of a library: a benchmark that compiles in a list of a library's files fails to link as soon as one of
# them calls a file the list lacks, and the libraries' own objects are the ones measured.
function(ov_check_sources)
  cmake_parse_arguments(ARG "BENCHMARK" "" "" ${ARGN})
  foreach(program IN LISTS ARG_UNPARSED_ARGUMENTS)
    ov_program_parts(${program})
    set(owners "")
    foreach(source IN LISTS sources)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
      if(NOT rel MATCHES "^src/(ov_[a-z_]+)/(.*)$")
        continue()
      endif()
      set(owner ${CMAKE_MATCH_1})
      set(inner ${CMAKE_MATCH_2})
      if(inner MATCHES "^testing/.*_main\\.cpp$")
        # A test program's main, in no library.
        continue()
      elseif(ARG_BENCHMARK)
        message(FATAL_ERROR "${program} compiles ${rel} in: link the library it belongs to instead")
      elseif(inner MATCHES "^testing/")
        set(owner ${owner}_testing)
      elseif(inner MATCHES "^sample/")
        set(owner ${owner}_sample)
      endif()
      list(APPEND owners ${owner})
      set(file_${owner} ${rel})
    endforeach()
    if(NOT owners)
      continue()
    endif()
    ov_linked(linked ${program})
    foreach(owner IN LISTS owners)
      if(owner IN_LIST linked)
        message(FATAL_ERROR "${program} compiles ${file_${owner}} in and links ${owner} too "
          "(${linked_via_${owner}}${owner}): a unity build defines its symbols twice. Link the library, or "
          "compile in the files the program needs without it.")
      endif()
    endforeach()
  endforeach()
endfunction()

# ov_linked(<out> <program>): sets `out` to every target and library the program links, directly or through any
# library it links, as CMake will make the link: each target's LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES, with
# generator expressions that name a target (`$<LINK_ONLY:x>`) read as that target; and `<out>_via_<name>` to the
# chain that brings each one in ("a -> b -> ").
function(ov_linked out program)
  set(seen "")
  set(queue ${program})
  set(via_${program} "")
  while(queue)
    list(POP_FRONT queue target)
    set(links "")
    foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^\\$<" OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      set(via_${link} "${via_${target}}${target} -> ")
      set(${out}_via_${link} "${via_${link}}" PARENT_SCOPE)
      if(TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# ov_check_free_of_test_code(<program>... [NOT <library>...]): fails the configure when a program the player runs
# links test code: a `_testing` library or GoogleTest, directly or through any library it links, or one of the
# libraries after NOT (the game never links the stand-in's host). The link is walked by ov_linked.
function(ov_check_free_of_test_code)
  cmake_parse_arguments(ARG "" "" "NOT" ${ARGN})
  foreach(program IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(NOT TARGET ${program})
      continue()
    endif()
    ov_linked(linked ${program})
    foreach(link IN LISTS linked)
      if(link MATCHES "_testing$" OR link MATCHES "^GTest::" OR link MATCHES "gtest|gmock" OR link IN_LIST ARG_NOT)
        message(FATAL_ERROR "${program} links test code or a library it must not: ${linked_via_${link}}${link}")
      endif()
    endforeach()
  endforeach()
endfunction()

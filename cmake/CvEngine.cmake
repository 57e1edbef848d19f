# Shared build settings: warnings, sanitizers, and the one-library-per-folder rule.

add_library(cv_settings INTERFACE)
target_compile_options(cv_settings INTERFACE -Wall -Wextra -Werror)
target_include_directories(cv_settings INTERFACE ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(cv_settings INTERFACE Threads::Threads)

# Debug information of the build types that have it (Debug, RelWithDebInfo). "full" (-g) is everything a
# debugger shows; "lines" (-g1) keeps the file and line of every address, which is what stack traces,
# sanitizer reports and profilers use, for much less work: a test file with the tests' precompiled header
# took 5.1 s of processor time, 2.4 s with line tables; the costliest engine file 13.5 s, 10.9 s.
# scripts/build asks for lines unless CV_DEBUG_INFO says otherwise.
set(CV_DEBUG_INFO "full" CACHE STRING "Debug information of Debug and RelWithDebInfo builds: full or lines")
if(CV_DEBUG_INFO STREQUAL "lines")
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
elseif(NOT CV_DEBUG_INFO STREQUAL "full")
    message(FATAL_ERROR "CV_DEBUG_INFO is full or lines, not \"${CV_DEBUG_INFO}\"")
endif()

# The libraries are thin archives: each names its objects instead of holding a copy of them, so a
# library is not rewritten whole when one of its objects changes and its objects are not on the disk
# twice (the sanitizer flavour's 25 libraries held 488 MB; its largest took 1.3 s to write, 0.2 s thin).
# Nothing installs them, so they never leave the build folder.
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

if(CV_SANITIZE)
    # Converting a float outside the integer's range is undefined too, and not part of "undefined".
    set(CV_SAN_FLAGS -fsanitize=address,undefined,float-cast-overflow
                     -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
    add_compile_options(${CV_SAN_FLAGS})
    add_link_options(${CV_SAN_FLAGS})
    # This flavour's programs are tests and tools, never shipped: they are linked position-dependent, and
    # by gold where the compiler has it. Position-independent, each carried about 4 million relative
    # relocations (the sanitizers' records of every check), written by every link and applied by the
    # loader at every start. Measured on cv_test_demo (one core): the default linker 5.5 s, 304 MB; the
    # same position-dependent 4.3 s, 207 MB; gold position-dependent 2.3 s, 208 MB (gold alone 5.6 s;
    # gold's --threads 1.8 s of wall time on two cores but the same processor time, so not taken); the
    # program's start (listing its tests) 0.30 -> 0.21 s. Nor do they need a build id, whose hash over
    # the whole program took another 0.2-0.3 s of a link's 2 s. The optimised flavour keeps the
    # defaults: its cvengine is the one players run.
    add_link_options(-no-pie LINKER:--build-id=none)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=gold CV_HAVE_GOLD_LINKER)
    if(CV_HAVE_GOLD_LINKER)
        add_link_options(-fuse-ld=gold)
    endif()
endif()
# The few engine files whose loops the tests run millions of times are compiled at -O1 in the sanitizer
# flavour (still with every sanitizer): unoptimised, each of their tiny calls costs a call and its checks.
# They keep their line tables, and the rest of the flavour stays at -O0 for stack traces and debugging.
# Measured (one core, processor seconds; compiles without the compiler cache): the poker evaluator's five
# files cost 2.4 s more to compile (1.6 -> 4.0 s) and take the game tests from 25 to 16 s and the
# script-function tests from 15.5 to 10 s; Lua's core (29 files, CV_SANITIZER_OPTIMISED_FLAGS in
# script/lua/) 3.6 s more (11.2 -> 14.8 s), the script tests 5.7 -> 3.2 s; the archive cipher's tables,
# summed at the start of every process that reads or writes an enciphered stream, 0.03 s more for
# 0.05-0.09 s less in each such process (their sums multiply by reciprocals, which unoptimised code does
# no quicker than it divides); the script heap's pool (4 files in foundation/, every Lua allocation) 1.1 s
# more for the script-function tests' non-poker cases at 7.8 instead of 9.1 s (medians of 3 alternate runs).
set(CV_SANITIZER_OPTIMISED_FLAGS $<$<AND:$<BOOL:${CV_SANITIZE}>,$<CONFIG:Debug>>:-O1>)
# cv_sanitizer_optimised(<sources...>): those sources of the current folder's library at -O1 in the
# sanitizer flavour. They are compiled alone, without the library's precompiled headers (made at -O0,
# which g++ would not take for an optimised file) and outside its unity batches.
function(cv_sanitizer_optimised)
    if(CV_SANITIZE)
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${CV_SANITIZER_OPTIMISED_FLAGS}"
                                    SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()
if(CV_FUZZ)
    # Every library is instrumented for coverage; the fuzz programs add libFuzzer's own main.
    set(CV_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
    add_compile_options(${CV_FUZZ_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()
if(CV_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# cv_read_layers(): CV_LAYER_NAMES and CV_LAYER_FOLDERS, the engine's libraries lowest first, from
# cmake/Layers.txt (scripts/check-layers reads the same file).
macro(cv_read_layers)
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/Layers.txt cv_layer_lines REGEX "^[a-z]")
    set(CV_LAYER_NAMES)
    set(CV_LAYER_FOLDERS)
    foreach(line ${cv_layer_lines})
        string(REGEX MATCH "^([a-z]+) +([a-z/]+)$" matched "${line}")
        if(NOT matched)
            message(FATAL_ERROR "cmake/Layers.txt: cannot read \"${line}\"")
        endif()
        list(APPEND CV_LAYER_NAMES ${CMAKE_MATCH_1})
        list(APPEND CV_LAYER_FOLDERS ${CMAKE_MATCH_2})
    endforeach()
endmacro()

# cv_library(<name> [WHOLE_ARCHIVE] [UNITY] [DEPS libs...]): the static library cv_<name> of every .cpp in the
# current folder and its subfolders, except subfolders with a CMakeLists.txt of their own (each is a
# library, or an executable, by itself). Sources are globbed so that adding a file needs no CMake edit.
# It links the library just below it in cmake/Layers.txt (CV_LIBRARY_BELOW, set by the top-level list)
# and DEPS.
# WHOLE_ARCHIVE: every program that links the library gets all of its objects. A linker takes only the
# archive members something names, and files that register themselves through static initialisers
# (script functions: script/ScriptFunctionList.h) are named by nothing; without it they would vanish
# from the program without a word. The archive itself is then cv_<name>_objects.
# UNITY: the library's files are compiled in unity batches (cv_library_unity below).
function(cv_library name)
    cmake_parse_arguments(ARG "WHOLE_ARCHIVE;UNITY" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(nested_list ${nested})
        get_filename_component(nested_dir ${nested_list} DIRECTORY)
        string(LENGTH "${nested_dir}/" prefix_length)
        set(kept)
        foreach(src ${srcs})
            string(SUBSTRING "${src}" 0 ${prefix_length} src_prefix)
            if(NOT src_prefix STREQUAL "${nested_dir}/")
                list(APPEND kept ${src})
            endif()
        endforeach()
        set(srcs ${kept})
    endforeach()
    if(NOT srcs)
        # A folder whose first code has not arrived yet still makes a (empty) library.
        set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/cv_${name}_empty.cpp)
        file(WRITE ${placeholder} "// Empty library: the folder has no code yet.\n")
        set(srcs ${placeholder})
    endif()
    set(deps ${CV_LIBRARY_BELOW} ${ARG_DEPS})
    if(ARG_WHOLE_ARCHIVE)
        add_library(cv_${name}_objects STATIC ${srcs})
        target_link_libraries(cv_${name}_objects PUBLIC cv_settings ${deps})
        add_library(cv_${name} INTERFACE)
        target_link_libraries(cv_${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,cv_${name}_objects>")
    else()
        add_library(cv_${name} STATIC ${srcs})
        target_link_libraries(cv_${name} PUBLIC cv_settings ${deps})
    endif()
    set(target cv_${name})
    if(ARG_WHOLE_ARCHIVE)
        set(target cv_${name}_objects)
    endif()
    if(CV_LIBRARY_PCH)
        target_precompile_headers(${target} PRIVATE ${CV_LIBRARY_PCH_HEADERS})
    endif()
    if(CV_LIBRARY_UNITY AND (ARG_UNITY OR CV_LIBRARY_UNITY_ALL) AND NOT placeholder)
        # At the end of the folder's list, so that the properties it gives single files are known.
        set_property(TARGET ${target} PROPERTY CV_UNITY_CANDIDATES ${srcs})
        cmake_language(EVAL CODE "cmake_language(DEFER CALL cv_library_unity ${target})")
    endif()
endfunction()

# Unity batches for the engine libraries, as the tests have them: each generated batch file includes about
# CV_LIBRARY_UNITY_BATCH of a library's files, so the headers they share are read and compiled once per
# batch instead of once per file. Measured cold, without the compiler cache, 3 jobs on a shared 15-core
# machine (load 24-49), for the seven lowest libraries (platform to render, 368 files): the optimised
# flavour 364 s of processor time file by file, 135 s in 47 compiles (-63 %); the sanitizer flavour, with
# its precompiled headers, 317 s, then 153 s (-52 %); the optimised tools library (29 files) 72 s, then 36 s.
# The fourteen libraries above them (scene to typereg, 461 files; load 17-28): 801 s file by file, 376 s in
# 58 compiles (-53 %); under the sanitizers 745 s, then 484 s (-35 %). Every engine library and the tools
# together, optimised, in one run (load 15-20): 1167 s (728 files), then 548 s (-53 %).
# The sanitizer flavour's batches without its precompiled headers took 200 s, the optimised flavour's with
# them 171 s: each flavour keeps its CV_LIBRARY_PCH. Rebuilding after touching one file costs its batch:
# 2.6 to 7.4 s instead of 1 to 3.1 s. On in every flavour.
# A file's batch is picked by a digest of its path alone, out of a power of two of batches (about
# CV_LIBRARY_UNITY_BATCH files each): adding a file moves no other, and when the library grows past the next
# power of two every batch splits in two, so files that compiled together without clashes still do. Names at
# file scope (anonymous namespaces included: a translation unit has one) must therefore differ between the
# files of a library; a clash shows at once in the build of whoever adds the file. A constant or helper
# that several files define alike belongs in one header of the library instead. A file with
# using-directives at file scope ("using namespace platform;") shares batches only with files that have
# the same ones (the directive reaches into the files after it, which have it anyway); a file the folder's
# list gives compile options or definitions of its own is compiled alone.
# Batches include their files by the path in the clone, so the batch files, and the compiler cache's keys,
# are the same in every clone; a batch file is written only when its list changes.
# In a batch a file can lean on a header that an earlier file of the batch included,
# but scripts/check-clang configures with CV_LIBRARY_UNITY=OFF and checks every file alone, so such a
# file still fails there (and in any build configured with CV_LIBRARY_UNITY=OFF).
# CV_LIBRARY_UNITY_ALL=ON puts every library in batches, UNITY or not: configure it in a scratch build
# folder to find the clashes a library has before opting it in.
option(CV_LIBRARY_UNITY "Compile the libraries marked UNITY in unity batches (OFF: every file alone)" ON)
option(CV_LIBRARY_UNITY_ALL "Compile every engine library in unity batches (to find name clashes)" OFF)
set(CV_LIBRARY_UNITY_BATCH 8 CACHE STRING "About how many files an engine library's unity batch includes")

# cv_library_unity(<target>): replaces the target's sources (CV_UNITY_CANDIDATES) by its unity batches.
function(cv_library_unity target)
    get_target_property(candidates ${target} CV_UNITY_CANDIDATES)
    # Only what is still among the sources: the folder's list may have taken files out since.
    get_target_property(sources ${target} SOURCES)
    set(groups)
    foreach(src ${candidates})
        if(NOT src IN_LIST sources)
            continue()
        endif()
        set(own)
        foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
            get_source_file_property(value ${src} ${property})
            if(value)
                set(own ON)
            endif()
        endforeach()
        if(own)
            continue()
        endif()
        # Group "plain" holds the files without using-directives, "using_<namespaces>" those with exactly them.
        file(STRINGS ${src} directives REGEX "^using namespace ")
        set(group plain)
        if(directives)
            string(REGEX REPLACE "using namespace |\\\\;" "" group "${directives}")
            string(MAKE_C_IDENTIFIER "using_${group}" group)
        endif()
        list(APPEND groups ${group})
        list(APPEND group_${group} ${src})
    endforeach()
    list(REMOVE_DUPLICATES groups)
    foreach(group IN LISTS groups)
        cv_library_unity_batches(batches ${target} ${group} ${group_${group}})
        if(batches)
            list(REMOVE_ITEM sources ${group_${group}})
            list(APPEND sources ${batches})
        endif()
    endforeach()
    set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()

# cv_unity_index(<out> <key> <count>): the unity file, 0 to count - 1, of a source whose key (its path or
# its name) is <key>: a digest of the key alone, so adding a source never moves another.
function(cv_unity_index out key count)
    string(MD5 digest "${key}")
    string(SUBSTRING "${digest}" 0 7 digest)
    math(EXPR index "0x${digest} % ${count}")
    set(${out} ${index} PARENT_SCOPE)
endfunction()

# cv_unity_batch_count(<out> <count> <size>): how many unity batches <count> sources of about <size> each
# take: the power of two nearest to count / size (count^2 against 2 * (batches * size)^2), so that a set of
# sources growing past the next power of two splits every batch in two.
function(cv_unity_batch_count out count size)
    set(batches 1)
    math(EXPR squared "${count} * ${count}")
    while(TRUE)
        math(EXPR limit "2 * ${batches} * ${batches} * ${size} * ${size}")
        if(squared LESS_EQUAL limit)
            break()
        endif()
        math(EXPR batches "${batches} * 2")
    endwhile()
    set(${out} ${batches} PARENT_SCOPE)
endfunction()

# cv_library_unity_batches(<out> <target> <group> <sources...>): writes the batch files of the sources,
# named <target>_<n>.cpp (group plain) or <target>_<group>_<n>.cpp; none for a single source.
function(cv_library_unity_batches out target group)
    set(batched ${ARGN})
    set(${out} "" PARENT_SCOPE)
    list(LENGTH batched count)
    if(count LESS_EQUAL 1)
        return()
    endif()
    cv_unity_batch_count(batches ${count} ${CV_LIBRARY_UNITY_BATCH})
    list(SORT batched)
    set(used)
    foreach(src ${batched})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${src})
        cv_unity_index(batch "${relative}" ${batches})
        string(APPEND text_${batch} "#include \"${relative}\"\n")
        list(APPEND used ${batch})
    endforeach()
    list(REMOVE_DUPLICATES used)
    list(SORT used COMPARE NATURAL)
    set(prefix ${target})
    if(NOT group STREQUAL "plain")
        set(prefix ${target}_${group})
    endif()
    set(files)
    foreach(batch ${used})
        set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${prefix}_${batch}.cpp)
        # Written only when it changes: a rewrite would rebuild the whole batch.
        file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: library files compiled together.\n${text_${batch}}")
        # Every file of a batch but the first is an included one, whose types g++ would report for using
        # types of the anonymous namespace (the batch's, which is each file's own when compiled alone).
        set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS
                                    "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
        list(APPEND files ${file})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# The standard headers most engine files include, precompiled once per library (each library its own, under
# its own flags) and read by every file of it. Measured cold, without the compiler cache, on a shared
# machine: the optimised flavour's libraries and tools took 1080 s of processor time file by file, 577 s
# plus 65 s for the headers with them (897 files); under the sanitizers 1206 s, then 692 s plus 66 s (836
# files). The sanitizer flavours (asan, tsan, fuzz) read them; the optimised flavour does not, so that the
# files of libraries outside unity batches are compiled there with their own includes only (every file is
# compiled alone, without these headers, by scripts/check-clang).
if(CV_SANITIZE OR CV_TSAN OR CV_FUZZ)
    set(cv_library_pch_default ON)
else()
    set(cv_library_pch_default OFF)
endif()
option(CV_LIBRARY_PCH "Precompile the standard headers of each engine library" ${cv_library_pch_default})
set(CV_LIBRARY_PCH_HEADERS <algorithm> <array> <atomic> <bit> <climits> <cmath> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <functional> <iterator> <limits> <map> <memory> <mutex> <new> <set> <string>
    <string_view> <type_traits> <utility> <vector>)

# Test executables cost most of a build: GoogleTest's header alone takes seconds per file. Tests share one
# precompiled header (the target cv_test_pch in tests/) and are optimised at -O1 in optimised builds: their
# speed hardly matters, their compile time does. Engine libraries keep their own flags.
function(cv_test_settings target)
    target_compile_options(${target} PRIVATE
        $<$<CONFIG:Release,RelWithDebInfo>:-O1>
        # g++ 12 at -O1 follows String's inline buffer through inlined std::string code and reports
        # out-of-bounds copies that cannot happen; tests only, every other warning stays an error.
        $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds
        -Wno-stringop-overread -Wno-stringop-overflow>
        # In a unity file every test file but the first is an included file, whose fixtures g++ would
        # report for deriving from types of the file's anonymous namespace.
        $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The test files of one executable are compiled in CV_TEST_UNITY_FILES unity files, each including its
# share of them: the precompiled header (about 90 MB, 1-2 s of loading) and GoogleTest's inline code are
# paid once per unity file instead of once per test file (the file-system tests: 96 s of processor time
# one by one, 43 s in unity files of eight). A file's unity file is picked by a digest of its
# name alone, so adding a file never moves another: names at file scope (anonymous namespaces included)
# must differ between the test files of one folder, and a clash shows at once in the build of whoever adds
# the file. A file with a using-directive at file scope ("using namespace platform;") is compiled alone:
# the directive would reach into the files after it. One unity file per executable is cheapest for a cold
# build, which is what CI runs. Measured without the compiler cache, 3 jobs on the shared 15-core machine
# (load 7-45), every test program with its precompiled header: optimised flavour 837 processor-seconds
# with 4 unity files, 764 with 1; under the sanitizers the compile and link steps took 1092 s with 4,
# 966 with 1 (summed step times); but a change to one test file then rebuilds its whole
# executable's tests: 12-18 s with 4, 45-59 s with 1 optimised, 18-23 s with 4, 63-71 s with 1 under the
# sanitizers (a dialog and a script-function test file). While editing tests, configure with 4, or 0 to
# compile every file alone (quickest for one file, slowest cold).
set(CV_TEST_UNITY_FILES 1 CACHE STRING "Unity files per test executable (0: every test file alone)")

# cv_unity_sources(<out> <name> <sources...>): the sources of test executable <name> as unity files under
# the build folder. They include the sources by their path in the clone, which keeps the unity files, and
# so the compiler cache's keys, the same in every clone.
function(cv_unity_sources out name)
    set(srcs ${ARGN})
    list(LENGTH srcs count)
    if(CV_TEST_UNITY_FILES LESS_EQUAL 0 OR count LESS_EQUAL 1)
        set(${out} ${srcs} PARENT_SCOPE)
        return()
    endif()
    list(SORT srcs)
    set(used)
    set(alone)
    foreach(src ${srcs})
        file(STRINGS ${src} directives REGEX "^using namespace ")
        if(directives)
            list(APPEND alone ${src})
            continue()
        endif()
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${src})
        get_filename_component(file_name ${src} NAME)
        cv_unity_index(unity "${file_name}" ${CV_TEST_UNITY_FILES})
        string(APPEND text_${unity} "#include \"${relative}\"\n")
        list(APPEND used ${unity})
    endforeach()
    list(REMOVE_DUPLICATES used)
    list(SORT used)
    set(unity_files ${alone})
    foreach(unity ${used})
        set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${unity}.cpp)
        # Written only when it changes: a rewrite would rebuild the whole unity file.
        file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: test files compiled together.\n${text_${unity}}")
        list(APPEND unity_files ${file})
    endforeach()
    set(${out} ${unity_files} PARENT_SCOPE)
endfunction()

# cv_test(<name> FOLDERS <folders...> DEPS libs... [PER_CASE [SHARED_SUITES suites...]] [LABELS labels...]
#         [COSTS <test> <seconds> ...]):
# one GoogleTest executable for all the tests in the named folders under tests/. PER_CASE: every test case
# is a CTest test of its own ("<name>.<suite>.<case>", listed by the executable when ctest starts), so that
# cases which each start processes and wait for them run side by side under ctest -j instead of one after
# the other. SHARED_SUITES: each of these suites is one CTest test ("<name>.<suite>"), its cases run in
# one process, one after the other, because they share what the first of them makes (one engine run
# whose console they all check). COSTS: about how many seconds a test takes ("<suite>.<case>" or
# "<suite>" of a shared suite; the executable's own name without PER_CASE), as CTest's COST: ctest -j
# starts the costliest first. Later runs take the times of the last from the build folder's
# Testing/Temporary/CTestCostData.txt; a fresh build folder has none, and without costs it would start
# the tests in the order they are declared, a long one perhaps last, while the other cores idle.
function(cv_test name)
    cmake_parse_arguments(ARG "PER_CASE" "" "FOLDERS;DEPS;LABELS;SHARED_SUITES;COSTS" ${ARGN})
    set(srcs)
    foreach(f ${ARG_FOLDERS})
        file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f}/*.cpp)
        list(APPEND srcs ${s})
    endforeach()
    cv_unity_sources(srcs ${name} ${srcs})
    add_executable(${name} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp)
    target_link_libraries(${name} PRIVATE cv_settings cv_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_precompile_headers(${name} REUSE_FROM cv_test_pch)
    cv_test_settings(${name})
    set(properties ENVIRONMENT "CV_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ARG_PER_CASE)
        include(GoogleTest)
        # Listed when ctest runs, not at build time: the build never runs a test program.
        set(shared_filter)
        if(ARG_SHARED_SUITES)
            list(TRANSFORM ARG_SHARED_SUITES APPEND ".*" OUTPUT_VARIABLE shared_cases)
            list(JOIN shared_cases ":" shared_cases)
            set(shared_filter TEST_FILTER "-${shared_cases}")
        endif()
        gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                             ${shared_filter} PROPERTIES ${properties})
        foreach(suite ${ARG_SHARED_SUITES})
            add_test(NAME ${name}.${suite} COMMAND ${name} --gtest_filter=${suite}.*)
            # A suite renamed away would otherwise run no case and pass.
            set_tests_properties(${name}.${suite} PROPERTIES ${properties} FAIL_REGULAR_EXPRESSION
                                                             "Running 0 tests from")
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ${properties})
    endif()
    # The cases' tests exist only once ctest has listed them: their costs are set by a file ctest reads
    # after the listing (an include file added after gtest_discover_tests's own).
    set(case_costs)
    while(ARG_COSTS)
        list(POP_FRONT ARG_COSTS test seconds)
        if(NOT ARG_PER_CASE)
            if(NOT test STREQUAL name)
                message(FATAL_ERROR "cv_test(${name}): COSTS names ${test}, not the test ${name}")
            endif()
            set_tests_properties(${name} PROPERTIES COST ${seconds})
        elseif(test IN_LIST ARG_SHARED_SUITES)
            set_tests_properties(${name}.${test} PROPERTIES COST ${seconds})
        else()
            string(APPEND case_costs "set_tests_properties([==[${name}.${test}]==] PROPERTIES COST ${seconds})\n")
        endif()
    endwhile()
    if(case_costs)
        file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_costs.cmake CONTENT "${case_costs}" @ONLY)
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_costs.cmake)
    endif()
endfunction()

# cv_executable_path(<out> <target>): where an executable target of the build lands.
function(cv_executable_path out target)
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
        get_target_property(folder ${target} BINARY_DIR)
    endif()
    set(${out} ${folder}/${target}${CMAKE_EXECUTABLE_SUFFIX} PARENT_SCOPE)
endfunction()

# cv_test_paths(<target> <macro> <path> ...): each macro names its path relative to the folder of the
# target's executable (cvtest::TestPath in tests/support/ makes it absolute again at run time). A
# definition holding the clone's own absolute path would differ between clones, and every file of the
# target would miss the compiler cache in a new clone.
function(cv_test_paths target)
    cv_executable_path(executable ${target})
    get_filename_component(folder ${executable} DIRECTORY)
    set(definitions)
    while(ARGN)
        list(POP_FRONT ARGN macro path)
        file(RELATIVE_PATH relative ${folder} ${path})
        list(APPEND definitions ${macro}="${relative}")
    endwhile()
    target_compile_definitions(${target} PRIVATE ${definitions})
endfunction()

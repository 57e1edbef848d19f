# Shared build settings: warnings, sanitizers, and the one-library-per-folder rule.

add_library(cv_settings INTERFACE)
target_compile_options(cv_settings INTERFACE -Wall -Wextra -Werror)
target_include_directories(cv_settings INTERFACE ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(cv_settings INTERFACE Threads::Threads)

if(CV_SANITIZE)
    set(CV_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${CV_SAN_FLAGS})
    add_link_options(${CV_SAN_FLAGS})
endif()
if(CV_FUZZ)
    # Every library is instrumented for coverage; the fuzz programs add libFuzzer's own main.
    set(CV_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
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

# cv_library(<name> [WHOLE_ARCHIVE] [DEPS libs...]): the static library cv_<name> of every .cpp in the
# current folder and its subfolders, except subfolders with a CMakeLists.txt of their own (each is a
# library, or an executable, by itself). Sources are globbed so that adding a file needs no CMake edit.
# It links the library just below it in cmake/Layers.txt (CV_LIBRARY_BELOW, set by the top-level list)
# and DEPS.
# WHOLE_ARCHIVE: every program that links the library gets all of its objects. A linker takes only the
# archive members something names, and files that register themselves through static initialisers
# (script functions: script/ScriptFunctionList.h) are named by nothing; without it they would vanish
# from the program without a word. The archive itself is then cv_<name>_objects.
function(cv_library name)
    cmake_parse_arguments(ARG "WHOLE_ARCHIVE" "" "DEPS" ${ARGN})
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
endfunction()

# Test executables cost most of a build: GoogleTest's header alone takes seconds per file. Tests share one
# precompiled header (the target cv_test_pch in tests/) and are optimised at -O1 in optimised builds: their
# speed hardly matters, their compile time does. Engine libraries keep their own flags.
function(cv_test_settings target)
    target_compile_options(${target} PRIVATE
        $<$<CONFIG:Release,RelWithDebInfo>:-O1>
        # g++ 12 at -O1 follows String's inline buffer through inlined std::string code and reports
        # out-of-bounds copies that cannot happen; tests only, every other warning stays an error.
        $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds
        -Wno-stringop-overread>)
endfunction()

# cv_test(<name> <folders...> DEPS libs...): one GoogleTest executable for all the
# tests in the named folders under tests/.
function(cv_test name)
    cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
    set(srcs)
    foreach(f ${ARG_FOLDERS})
        file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f}/*.cpp)
        list(APPEND srcs ${s})
    endforeach()
    add_executable(${name} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp)
    target_link_libraries(${name} PRIVATE cv_settings cv_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_precompile_headers(${name} REUSE_FROM cv_test_pch)
    cv_test_settings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "CV_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
endfunction()

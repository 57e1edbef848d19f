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

# cv_library(<folder> [WHOLE_ARCHIVE] [DEPS libs...]): a static library of every .cpp in the folder
# (subfolders included). Sources are globbed so that adding a file needs no CMake edit.
# WHOLE_ARCHIVE: every program that links the library gets all of its objects. A linker takes only the
# archive members something names, and files that register themselves through static initialisers
# (script functions: script/ScriptFunctionList.h) are named by nothing; without it they would vanish
# from the program without a word. The archive itself is then cv_<folder>_objects.
function(cv_library folder)
    cmake_parse_arguments(ARG "WHOLE_ARCHIVE" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT srcs)
        # A folder whose first code has not arrived yet still makes a (empty) library.
        set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/cv_${folder}_empty.cpp)
        file(WRITE ${placeholder} "// Empty library: the folder has no code yet.\n")
        set(srcs ${placeholder})
    endif()
    if(ARG_WHOLE_ARCHIVE)
        add_library(cv_${folder}_objects STATIC ${srcs})
        target_link_libraries(cv_${folder}_objects PUBLIC cv_settings ${ARG_DEPS})
        add_library(cv_${folder} INTERFACE)
        target_link_libraries(cv_${folder} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,cv_${folder}_objects>")
    else()
        add_library(cv_${folder} STATIC ${srcs})
        target_link_libraries(cv_${folder} PUBLIC cv_settings ${ARG_DEPS})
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

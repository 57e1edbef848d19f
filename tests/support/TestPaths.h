// Paths of the build and the sources that tests need (the engine executable, the demo's effects), given
// to them relative to the test executable's folder: the compile definitions that carry them are then the
// same in every clone, and a new clone's test files come from the compiler cache.
#pragma once
#include <string>

namespace cvtest {

// `relative` (a path relative to the folder of the running test executable, as tests/CMakeLists.txt
// defines it) as an absolute path.
std::string TestPath(const char* relative);

} // namespace cvtest

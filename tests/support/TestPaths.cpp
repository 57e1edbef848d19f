// Paths relative to the running test executable's folder, made absolute.
#include "tests/support/TestPaths.h"

#include <filesystem>

namespace cvtest {

std::string TestPath(const char* relative) {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (executable.parent_path() / relative).lexically_normal().string();
}

} // namespace cvtest

// Temporary folders for tests that touch the real disk.
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

namespace cvtest {

TempDir::TempDir() {
    const char* base = std::getenv("CV_TEST_TMP");
    std::filesystem::path root = base ? base : std::filesystem::temp_directory_path().string();
    // mkdtemp makes only the last path component, so the root has to exist first.
    std::filesystem::create_directories(root);
    std::string pattern = (root / "cvtest-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, which
    // then holds the real path.
    char* made = mkdtemp(pattern.data());
    if (!made)
        ADD_FAILURE() << "cannot create a temporary folder under " << root;
    mPath = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

std::string TempDir::WriteFile(const std::string& relative, const std::string& contents) const {
    const std::filesystem::path p = std::filesystem::path(mPath) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
    return p.string();
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string TempDir::ReadFile(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(mPath) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace cvtest

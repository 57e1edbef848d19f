// A fresh temporary folder per test, removed again when the test ends.
#pragma once
#include <string>

namespace cvtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute POSIX path of the folder, without a trailing slash.
    const std::string& Path() const { return mPath; }
    // Writes a file below the folder (creating parent folders); returns its absolute path.
    std::string WriteFile(const std::string& relative, const std::string& contents) const;
    std::string ReadFile(const std::string& relative) const;

private:
    std::string mPath;
};

} // namespace cvtest

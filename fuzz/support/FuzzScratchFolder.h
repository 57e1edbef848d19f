// A folder of a fuzz target's own under the system's temporary folder, for the files its inputs are
// read from: made when the object is, removed with everything in it when the object ends.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/support/FuzzTarget.h"

class FuzzScratchFolder {
public:
    // The folder is "<temporary folder>/<prefix>-XXXXXX", the Xs made unique.
    explicit FuzzScratchFolder(const char* prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            FuzzFail("cannot make a scratch folder");
        mPath = pattern;
    }
    ~FuzzScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    FuzzScratchFolder(const FuzzScratchFolder&) = delete;
    FuzzScratchFolder& operator=(const FuzzScratchFolder&) = delete;

    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

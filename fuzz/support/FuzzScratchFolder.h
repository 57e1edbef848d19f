// A folder of a fuzz target's own under the system's temporary folder, for the files its inputs are
// read from: made when the object is, removed with everything in it when the object ends.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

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

    // Writes a file at a path below the folder, making the folders on the way.
    void Write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Every path below the folder, outside the folders listed (full paths), with its kind, permissions
    // and content: what a target compares before and after an input to see that nothing there changed.
    std::map<std::string, std::string> Snapshot(const std::vector<std::string>& skipped) const {
        std::map<std::string, std::string> out;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(mPath, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string path = it->path().string();
            bool skip = false;
            for (const std::string& folder : skipped)
                skip = skip || (path + "/").rfind(folder + "/", 0) == 0;
            if (skip)
                continue;
            std::string state = it->is_directory() ? "folder " : "file ";
            state += std::to_string(static_cast<int>(it->status().permissions())) + " ";
            if (it->is_regular_file()) {
                std::ifstream in(it->path(), std::ios::binary);
                state.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            out[path.substr(mPath.size())] = state;
        }
        return out;
    }

private:
    std::string mPath;
};

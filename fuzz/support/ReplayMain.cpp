// Regression run of a fuzz target without the fuzzer: its seeds, then every file of the folders named on
// the command line (the saved corpus and crash inputs; missing folders are skipped), each once.
#include "fuzz/support/FuzzTarget.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::vector<uint8_t>> inputs;
    FuzzSeeds(inputs);
    const size_t seeds = inputs.size();
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_directory(argv[i], ec))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.')
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const std::vector<uint8_t>& input : inputs)
        LLVMFuzzerTestOneInput(input.data(), input.size());
    // Reaching here means no input crashed (a broken rule aborts).
    std::printf("replayed %zu seeds and %zu saved inputs\n", seeds, inputs.size() - seeds);
    return 0;
}

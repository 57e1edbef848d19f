// Regression run of a fuzz target without the fuzzer: the target named by the first argument runs its
// seeds, then every file of the folders named after it (the saved corpus and crash inputs; missing
// folders are skipped), each once.
#include "fuzz/support/ReplayTargets.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const ReplayTarget* FindTarget(const char* name) {
    for (size_t i = 0; i < kReplayTargetCount; ++i)
        if (std::strcmp(kReplayTargets[i].mName, name) == 0)
            return &kReplayTargets[i];
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const ReplayTarget* const target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: %s <target> [input folder ...]; the targets:\n", argv[0]);
        for (size_t i = 0; i < kReplayTargetCount; ++i)
            std::fprintf(stderr, "  %s\n", kReplayTargets[i].mName);
        return 2;
    }
    std::vector<std::vector<uint8_t>> inputs;
    if (target->mSeeds)
        target->mSeeds(inputs);
    const size_t seeds = inputs.size();
    for (int i = 2; i < argc; ++i) {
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
        target->mInput(input.data(), input.size());
    // Reaching here means no input crashed (a broken rule aborts).
    std::printf("replayed %zu seeds and %zu saved inputs of %s\n", seeds, inputs.size() - seeds,
                target->mName);
    return 0;
}

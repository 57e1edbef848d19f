// Shared by every fuzz target: the default seed list, failure, and writing the seeds out before a run.
#include "fuzz/support/FuzzTarget.h"

#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "platform/Heap.h"
#include "tests/support/SanitizerBuild.h"

#include <cstdio>
#include <cstdlib>
#include <string>

__attribute__((weak)) void FuzzSeeds(std::vector<std::vector<uint8_t>>&) {}

FuzzInputScope::~FuzzInputScope() {
    ConsoleBase::Get().Clear();
}

void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz target rule broken: %s\n", what);
    std::abort();
}

namespace {

// Under AddressSanitizer the engine's heap gives every block back at once and poisons the padding around
// it: a block it kept for reuse would hide a use after release, and padding left open a small overrun.
// A compiler that announces the sanitizer in another way than the heap looks for would turn both off.
void CheckHeapPoisoning() {
    if constexpr (cvtest::kAddressSanitizerBuild && !platform::Heap::kPoisoning)
        FuzzFail("the heap does not see AddressSanitizer in this build");
    if constexpr (platform::Heap::kPoisoning) {
        constexpr uint32_t kSmallBlock = 24;
        char* const block = static_cast<char*>(GlobalHeap::Alloc(kSmallBlock, GlobalHeap::kDefaultAlignment));
        if (!platform::Heap::IsPoisoned(block + kSmallBlock))
            FuzzFail("the heap leaves a block's padding open");
        GlobalHeap::Free(block);
        if (!platform::Heap::IsPoisoned(block))
            FuzzFail("the heap keeps released blocks from the sanitizer");
    }
}

} // namespace

// Seeds come from the writers of this build, so they never go stale. With CV_FUZZ_WRITE_SEEDS=<folder>
// the program writes them there and exits (scripts/fuzz does this before each run); libFuzzer calls
// this hook first thing, and the replay driver does the same.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CheckHeapPoisoning();
    const char* folder = std::getenv("CV_FUZZ_WRITE_SEEDS");
    if (!folder)
        return 0;
    std::vector<std::vector<uint8_t>> seeds;
    FuzzSeeds(seeds);
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(i);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), folder);
    std::exit(0);
}

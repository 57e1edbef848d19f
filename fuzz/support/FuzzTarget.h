// What one fuzz target file provides: the input function and, optionally, the seeds it starts from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Runs one input. It must not crash, hang, leak or break its own rules whatever the bytes; a broken rule
// calls FuzzFail, which aborts so that the fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Seeds made by the engine's own writers, so that the fuzzer starts from inputs that get past the first
// checks. A target defines it when it has seeds; the default gives none.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out);

// Reports a broken rule on stderr and aborts.
[[noreturn]] void FuzzFail(const char* what);

// The first thing in an input function that reports on the console: once the input is done (its other
// locals gone), the console's history lets go of the input's lines. The engine keeps every line up to a
// few thousand, so each input would otherwise leave memory behind it, and libFuzzer, finding no leak
// behind the growth, turns its leak check after every input off.
struct FuzzInputScope {
    FuzzInputScope() = default;
    FuzzInputScope(const FuzzInputScope&) = delete;
    FuzzInputScope& operator=(const FuzzInputScope&) = delete;
    ~FuzzInputScope();
};

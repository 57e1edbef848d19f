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

// Name hashing throughput: Symbol (CRC-64 with case fold) and CRC-32 beside zlib's crc32 on the same bytes.
#include "foundation/CRC32.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {
// Compares hash functions on two workloads: 64 short names, where the cost per call weighs
// heavily, and generated buffers of 4096 bytes and 1 MiB, where the cost per byte dominates. The
// name list and the buffers are prepared before timing starts, and each benchmark reports the
// bytes it hashed, so the rates can be compared directly.
const std::vector<std::string>& ShortNames() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls, such as those in ShortBytes, cost no rebuild.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        const char* stems[] = {"Walk Animation - Fade In Time",
                               "mesh.d3dmesh",
                               "Scene Audio Reverb",
                               "prefs.prop",
                               "Hero_Face_DIFFUSE.d3dtx",
                               "mFlags",
                               "Map<Symbol,Symbol,less<Symbol>>",
                               "_boot.lua"};
        // Each stem is used eight times with a different number: i = 0 gives "Walk Animation -
        // Fade In Time0" and i = 8 gives "Walk Animation - Fade In Time8".
        for (int i = 0; i < 64; ++i)
            v.push_back(std::string(stems[i % 8]) + std::to_string(i));
        return v;
    }();
    return names;
}

std::vector<unsigned char> Buffer(size_t n) {
    std::vector<unsigned char> v(n);
    // The fixed seed gives every benchmark the same bytes for a given size, on every run.
    unsigned seed = 12345;
    for (auto& b : v) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, which this generator relies on. The
        // byte is taken from bits 16 to 23 because the lowest bits of such a generator repeat
        // after short periods.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return v;
}

// Bytes hashed in one pass over the names, without terminators; multiplied by the iteration count,
// it gives the total for the throughput figure.
size_t ShortBytes() {
    size_t n = 0;
    for (const auto& s : ShortNames())
        n += s.size();
    return n;
}
} // namespace

static void BM_SymbolShortNames(benchmark::State& state) {
    const auto& names = ShortNames();
    // Symbol gets only a C string here, whereas the two CRC-32 benchmarks are handed the length as
    // well.
    for (auto _ : state)
        for (const auto& s : names)
            benchmark::DoNotOptimize(Symbol(s.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ShortBytes()));
}
BENCHMARK(BM_SymbolShortNames);

static void BM_CRC32ShortNames(benchmark::State& state) {
    const auto& names = ShortNames();
    for (auto _ : state)
        for (const auto& s : names)
            benchmark::DoNotOptimize(CRC32(0, s.data(), s.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ShortBytes()));
}
BENCHMARK(BM_CRC32ShortNames);

static void BM_ZlibCrc32ShortNames(benchmark::State& state) {
    const auto& names = ShortNames();
    for (auto _ : state)
        for (const auto& s : names)
            benchmark::DoNotOptimize(
                crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ShortBytes()));
}
BENCHMARK(BM_ZlibCrc32ShortNames);

static void BM_SymbolLongBuffer(benchmark::State& state) {
    const auto data = Buffer(static_cast<size_t>(state.range(0)));
    // Calls the CRC-64 update directly with a length, since the generated bytes can include zeros,
    // which would cut a C string short.
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC64Update(0, data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SymbolLongBuffer)->Arg(4096)->Arg(1 << 20);

static void BM_CRC32LongBuffer(benchmark::State& state) {
    const auto data = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32(0, data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32LongBuffer)->Arg(4096)->Arg(1 << 20);

static void BM_CRC32FoldedLongBuffer(benchmark::State& state) {
    const auto data = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32Folded(0, data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32FoldedLongBuffer)->Arg(4096)->Arg(1 << 20);

static void BM_ZlibCrc32LongBuffer(benchmark::State& state) {
    const auto data = Buffer(static_cast<size_t>(state.range(0)));
    // zlib takes a uInt length; both registered sizes fit, and a larger Arg must fit too.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZlibCrc32LongBuffer)->Arg(4096)->Arg(1 << 20);

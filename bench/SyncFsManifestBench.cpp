// A remote-sync manifest of 4 MiB whose "fsk" is one long string, beside a manifest of the same length made
// of short entries: the long string must cost about what the same bytes cost in short tokens (it used to
// cost time growing with its square, seconds for these 4 MiB).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "net/SyncFsManifest.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kManifestBytes = size_t(4) << 20;

std::string ShortEntries() {
    std::string text = "{\"fsk\": \"k\", \"objects\": [";
    for (int i = 0; text.size() < kManifestBytes; ++i)
        text += std::string(i ? "," : "") + "{\"name\": \"f" + std::to_string(i) +
                ".bin\", \"url\": \"http://127.0.0.1/f\", \"md5\": \"0123456789abcdef0123456789abcdef\","
                " \"content-length\": 5}";
    return text + "]}";
}

std::string LongString(size_t length) {
    const std::string head = "{\"fsk\": \"";
    const std::string tail = "\", \"objects\": []}";
    return head + std::string(length - head.size() - tail.size(), 'k') + tail;
}

double Parse(const std::string& text) {
    const auto start = Clock::now();
    SyncFs::Manifest manifest;
    benchmark::DoNotOptimize(manifest.LoadText(text));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SyncFsManifestLongString(benchmark::State& state) {
    const std::string entries = ShortEntries();
    const std::string longString = LongString(entries.size());
    double longSeconds = 0.0;
    double entrySeconds = 0.0;
    for (auto _ : state) {
        longSeconds += Parse(longString);
        entrySeconds += Parse(entries);
    }
    state.counters["ms_per_long_string_parse"] = longSeconds * 1e3 / double(state.iterations());
    state.counters["ratio_to_short_entries"] = longSeconds / entrySeconds;
    state.counters["bytes"] = double(entries.size());
}
BENCHMARK(BM_SyncFsManifestLongString)->Unit(benchmark::kMillisecond);

} // namespace

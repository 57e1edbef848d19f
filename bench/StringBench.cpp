// String building and path helpers: inline versus arena buffers, concatenation, extension and folder edits.
#include "foundation/String.h"

#include <benchmark/benchmark.h>

// Each benchmark builds its input strings once, outside the timed loop, then performs one String
// operation per iteration and passes the result's data pointer, or the match result, to
// DoNotOptimize so that the compiler cannot drop the work. Destroying the strings made in an
// iteration is part of the measured time.
static void BM_StringShortCopy(benchmark::State& state) {
    const String src("mesh.d3dmesh");
    for (auto _ : state) {
        String s(src);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StringShortCopy);

static void BM_StringLongCopy(benchmark::State& state) {
    const String src("Textures\\Characters\\Hero_Face_DIFFUSE.d3dtx");
    for (auto _ : state) {
        String s(src);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StringLongCopy);

static void BM_StringBuildPath(benchmark::State& state) {
    const String folder("Textures\\Characters\\");
    const String name("Hero_Face_DIFFUSE");
    for (auto _ : state) {
        // Two joins per iteration: 20 + 17 characters give a 37-character temporary, and the
        // literal brings it to 43.
        String s = folder + name + ".d3dtx";
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StringBuildPath);

static void BM_StringAppendMany(benchmark::State& state) {
    for (auto _ : state) {
        // Starting from an empty string each time keeps the cost of growth in the measurement: 64
        // appends of 5 characters end at 320.
        String s;
        for (int i = 0; i < 64; ++i)
            s.Append("word ");
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StringAppendMany);

static void BM_StringPathHelpers(benchmark::State& state) {
    // The dot in Data.v2 puts a second dot ahead of the last separator, so the helpers cannot
    // simply take the first one.
    const String path("Game\\Data.v2\\Textures\\Characters\\Hero_Face_DIFFUSE.png");
    for (auto _ : state) {
        String dir = path.GetDirectory();
        String file = path.GetFileNameWithoutExtension();
        String ext = path.GetExtension();
        // SetExtension edits in place, so it works on a copy and path stays the same for the next
        // iteration.
        String renamed(path);
        renamed.SetExtension("d3dtx");
        benchmark::DoNotOptimize(dir.data());
        benchmark::DoNotOptimize(file.data());
        benchmark::DoNotOptimize(ext.data());
        benchmark::DoNotOptimize(renamed.data());
    }
}
BENCHMARK(BM_StringPathHelpers);

static void BM_StringLowerCopy(benchmark::State& state) {
    const String path("Game\\Data\\Textures\\Characters\\Hero_Face_DIFFUSE.D3DTX");
    for (auto _ : state) {
        String s = path.LowerCopy();
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StringLowerCopy);

static void BM_StringWildcard(benchmark::State& state) {
    const String pattern("*char*_face_*.d3dtx");
    const String name("Textures\\Characters\\Hero_Face_DIFFUSE.d3dtx");
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.MatchesWildcard(name));
}
BENCHMARK(BM_StringWildcard);

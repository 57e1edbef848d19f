// Walk boxes: loading a 2,000- and a 16,000-triangle ".wbox" of which half arrive as quads, beside copying
// its bytes into a flat array; a path search along a 2,000-triangle strip, beside a breadth-first walk of the
// same adjacency from the first triangle to the last.
#include <benchmark/benchmark.h>

#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include "bench/LoadBesideFlatCopy.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/nav/PathList.h"
#include "scene/nav/WalkBoxes.h"
#include "tests/nav/WalkBoxesTestSupport.h"

namespace {

// Grids of unit cells, two triangles each: the first half of the cells as triangles, the rest as quads.
struct Grid {
    // Cells along x; rows run along z. The grid has one more vertex than cells in each direction.
    int mColumns;
    int mRows;
};
// 50 * 20 = 1000 cells, 2000 triangles; the next is 200 * 40 = 8000 cells, 16000 triangles.
constexpr Grid kGrid2000{50, 20};
constexpr Grid kGrid16000{200, 40};
constexpr int kStripTriangles = 2000;

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Builds the grid in memory and serializes it to the bytes of a ".wbox", so the load benchmarks
// need no file on disk.
std::vector<uint8_t> GridFile(const Grid& grid) {
    WalkBoxes w;
    // Both bounds are inclusive: 51 * 21 = 1071 vertices for the small grid. The row-by-row order
    // is what vertex() below relies on; with 50 columns, vertex(3, 2) is 2 * 51 + 3 = 105.
    for (int z = 0; z <= grid.mRows; ++z)
        for (int x = 0; x <= grid.mColumns; ++x)
            w.AddVert(float(x), 0.0f, float(z), true);
    const auto vertex = [&](int x, int z) { return z * (grid.mColumns + 1) + x; };
    const int cells = grid.mColumns * grid.mRows;
    for (int cell = 0; cell < cells; ++cell) {
        const int x = cell % grid.mColumns;
        const int z = cell / grid.mColumns;
        const int a = vertex(x, z), b = vertex(x, z + 1), c = vertex(x + 1, z), d = vertex(x + 1, z + 1);
        if (cell < cells / 2) {
            // The two triangles share the diagonal b-c and wind the same way; reversing one would
            // turn its face over.
            w.mTris.PushBackDefault().mVerts = SArray<int32_t, 3>{{a, b, c}};
            w.mTris.PushBackDefault().mVerts = SArray<int32_t, 3>{{d, c, b}};
        } else {
            w.mQuads.PushBackDefault().mVerts = SArray<int32_t, 4>{{a, b, c, d}};
        }
    }
    // Declared before the stream, which is given its address, and returned after the stream is
    // closed.
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("grid.wbox", &bytes),
                    MetaStream::eMetaStream_Write);
    PerformMetaSerialize(s, &w, GetMetaClassDescription<WalkBoxes>());
    s.Close();
    return bytes;
}

// The descriptions are registered before anything is serialized, and the file's bytes are built
// once as an argument, outside the timed load. Each load fills a new WalkBoxes.
void LoadGrid(benchmark::State& state, const Grid& grid) {
    RegisterMetaClassDescriptions();
    TimeLoadBesideFlatCopy(state, GridFile(grid), "triangles", [](const std::vector<uint8_t>& bytes) {
        MetaStream s;
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("grid.wbox", bytes),
                        MetaStream::eMetaStream_Read);
        WalkBoxes w;
        PerformMetaSerialize(s, &w, GetMetaClassDescription<WalkBoxes>());
        s.Close();
        return int64_t(w.GetTriCount());
    });
}
void BM_WalkBoxesLoad2000WithQuads(benchmark::State& state) {
    LoadGrid(state, kGrid2000);
}
void BM_WalkBoxesLoad16000WithQuads(benchmark::State& state) {
    LoadGrid(state, kGrid16000);
}
BENCHMARK(BM_WalkBoxesLoad2000WithQuads)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WalkBoxesLoad16000WithQuads)->Unit(benchmark::kMillisecond)->Iterations(5);

// The anchor: the triangles reached from the first over shared edges, in breadth-first order, until the
// last is reached.
int BreadthFirstSteps(const WalkBoxes& w, int from, int to) {
    // A triangle is marked when it is queued, not when it is taken out, so one reached from two
    // neighbours is queued once.
    std::vector<char> seen(size_t(w.GetTriCount()), 0);
    std::deque<int> open{from};
    seen[size_t(from)] = 1;
    int steps = 0;
    while (!open.empty()) {
        const int t = open.front();
        open.pop_front();
        // Counts triangles taken from the queue, the start included: from equal to to gives 1. If
        // the last cannot be reached, the count of those that were is returned.
        ++steps;
        if (t == to)
            return steps;
        // The shared flag is tested before mEdgeDest is used as an index, so the destination of an
        // unshared edge is not looked up.
        for (const WalkBoxes::Edge& edge : w.mTris[t].mEdgeInfo)
            if ((edge.mEdgeFlags & WalkBoxes::kEdgeShared) && !seen[size_t(edge.mEdgeDest)]) {
                seen[size_t(edge.mEdgeDest)] = 1;
                open.push_back(edge.mEdgeDest);
            }
    }
    return steps;
}

void BM_FindPathAlong2000Strip(benchmark::State& state) {
    WalkBoxes w = cvtest::MakeStrip(kStripTriangles);
    const Vector3 start(0.2f, 0.0f, 0.2f);
    // Two triangles per unit of length, so the end lies at x = 999.8, just inside the far end.
    // Changing kStripTriangles moves it along.
    const Vector3 end(float(kStripTriangles / 2) - 0.2f, 0.0f, 0.8f);
    double seconds = 0, floor = 0;
    int64_t found = 0;
    for (auto _ : state) {
        std::clock_t begin = std::clock();
        // A new list for each search, so no search starts with an earlier path. Its construction
        // is timed, its destruction is not.
        PathList path;
        found += w.FindPath(start, end, 0.0f, &path, false);
        seconds += Seconds(begin);
        begin = std::clock();
        benchmark::DoNotOptimize(BreadthFirstSteps(w, 0, kStripTriangles - 1));
        floor += Seconds(begin);
    }
    // The average result per search: if FindPath answers 1 for success, anything below 1 means
    // some searches failed.
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["ratio_to_breadth_first"] = floor > 0 ? seconds / floor : 0.0;
}
BENCHMARK(BM_FindPathAlong2000Strip)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// Camera culling: the visibility of 10,000 placed boxes against one camera per frame, beside a plain loop
// over the same planes and matrices that tests each box by its centre and half extents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "foundation/BoundingBox.h"
#include "foundation/Matrix4.h"
#include "scene/Camera.h"

namespace {

constexpr int kBoxes = 10000;
constexpr int kCullFrames = 100; // frames per iteration, every box tested once a frame

// Processor time, not wall time: the figures should not depend on what else the machine runs.
double CullSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

struct PlacedBox {
    BoundingBox mBox;
    Transform mTransform;
};

// Boxes spread over a 200 x 200 field in front of and behind the camera: about a third visible.
std::vector<PlacedBox> SpreadBoxes() {
    std::vector<PlacedBox> boxes;
    const Quaternion turn(0.0f, 0.2588190f, 0.0f, 0.9659258f);
    for (int i = 0; i < kBoxes; ++i) {
        const float x = float(i % 100) * 2.0f - 100.0f;
        const float z = float(i / 100) * 2.0f - 60.0f;
        boxes.push_back(
            {BoundingBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), Transform(turn, Vector3(x, 0.0f, z))});
    }
    return boxes;
}

// The anchor: the frustum's planes read once per frame, each box's matrix built and the box tested plane
// by plane the way a plain culling loop does it: its centre's distance from the plane against the reach
// of its half extents along the plane's normal (the nearest corner's side, without the eight corners).
bool PlainVisible(const CameraPlane* planes, const BoundingBox& box, const Matrix4& m) {
    const Vector3 centre = ((box.mMin + box.mMax) * 0.5f) * m;
    const Vector3 half = (box.mMax - box.mMin) * 0.5f;
    const Vector3 axes[3] = {Vector3(m.m[0][0], m.m[0][1], m.m[0][2]),
                             Vector3(m.m[1][0], m.m[1][1], m.m[1][2]),
                             Vector3(m.m[2][0], m.m[2][1], m.m[2][2])};
    for (int p = 0; p < Camera::kPlaneCount; ++p) {
        const Vector3& n = planes[p].mNormal;
        const float reach = half.x * std::fabs(n.Dot(axes[0])) + half.y * std::fabs(n.Dot(axes[1])) +
                            half.z * std::fabs(n.Dot(axes[2]));
        if (!(n.Dot(centre) + planes[p].mDistance + reach > 0.0f))
            return false;
    }
    return true;
}

void BM_CullTenThousandBoxes(benchmark::State& state) {
    const std::vector<PlacedBox> boxes = SpreadBoxes();
    Camera camera;
    camera.SetFOV(60.0f);
    camera.SetAspectRatio(16.0f / 9.0f);
    camera.SetNearClip(0.1f);
    camera.SetFarClip(150.0f);
    camera.SetCullObjects(true);
    const Vector3 one(1.0f, 1.0f, 1.0f);
    double seconds = 0, floor = 0;
    int64_t visible = 0, anchorVisible = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kCullFrames; ++frame) {
            // The camera moves every frame, so its frustum is rebuilt once per frame.
            camera.SetWorldPosition(Vector3(float(frame % 3), 1.0f, 0.0f));
            for (const PlacedBox& b : boxes)
                visible += camera.IsBoundingBoxVisible(b.mBox, b.mTransform, one);
        }
        seconds += CullSeconds(start);
        start = std::clock();
        for (int frame = 0; frame < kCullFrames; ++frame) {
            camera.SetWorldPosition(Vector3(float(frame % 3), 1.0f, 0.0f));
            const CameraPlane* const planes = camera.GetFrustum();
            for (const PlacedBox& b : boxes) {
                Matrix4 m;
                Matrix4::TransformationScaled(m, one, b.mTransform.mRot, b.mTransform.mTrans);
                anchorVisible += PlainVisible(planes, b.mBox, m);
            }
        }
        floor += CullSeconds(start);
    }
    benchmark::DoNotOptimize(visible);
    benchmark::DoNotOptimize(anchorVisible);
    if (visible != anchorVisible)
        state.SkipWithError("the camera and the plain loop disagree");
    const double tests = double(state.iterations()) * kCullFrames * kBoxes;
    state.counters["ns_per_box"] = seconds * 1e9 / tests;
    state.counters["visible_share"] = double(visible) / tests;
    state.counters["ratio_to_plain_loop"] = seconds / floor;
}
BENCHMARK(BM_CullTenThousandBoxes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The ".wbox" resource: its descriptions, quads turned into triangles after the file's own (reading and
// writing), the stream's name taken on reading, the set-object-name operation, and damaged files
// refused whole with one console error.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaHandle.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperation.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/nav/WalkBoxesTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

// The square of MakeSquare with a quad beside it over the square's right edge and two new vertices:
// corners v1 (1, 0, 0), v4 (2, 0, 0), v2 (1, 0, 1), v5 (2, 0, 1).
WalkBoxes SquareWithQuad() {
    WalkBoxes w = MakeWalkBoxes({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}},
                                {{0, 1, 2}, {0, 2, 3}});
    w.mName = "quay.wbox";
    WalkBoxes::Quad& quad = w.mQuads.PushBackDefault();
    quad.mVerts = SArray<int32_t, 4>{{1, 4, 2, 5}};
    return w;
}

std::vector<int> Corners(const WalkBoxes& w, int tri) {
    return {w.mTris[tri].mVerts[0], w.mTris[tri].mVerts[1], w.mTris[tri].mVerts[2]};
}

int32_t GetI32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}
void SetI32(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
    std::memcpy(&bytes[at], &v, 4);
}
size_t FindI32(const std::vector<uint8_t>& bytes, int32_t v) {
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (GetI32(bytes, i) == v)
            return i;
    ADD_FAILURE() << "marker " << v << " not found";
    return 0;
}

TEST(WalkBoxesFile, Descriptions) {
    MetaClassDescription* const d = GetMetaClassDescription<WalkBoxes>();
    EXPECT_STREQ(d->mpExt, "wbox");
    EXPECT_NE(d->GetOperation(eMetaOp_Serialize), nullptr);
    EXPECT_NE(d->GetOperation(eMetaOp_SetObjectName), nullptr);
    std::vector<std::string> names;
    for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
        names.push_back(m->mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"mName", "mTris", "mVerts", "mNormals", "mQuads"}));
    // The edge's runtime flags are not described.
    int edgeMembers = 0;
    for (const MetaMemberDescription* m = GetMetaClassDescription<WalkBoxes::Edge>()->mpFirstMember; m;
         m = m->mpNextMember)
        ++edgeMembers;
    EXPECT_EQ(edgeMembers, 6);
    // The containers over the records, by their stored names.
    const std::pair<MetaClassDescription*, const char*> containers[] = {
        {GetMetaClassDescription<DCArray<WalkBoxes::Tri>>(), "DCArray<WalkBoxes::Tri>"},
        {GetMetaClassDescription<DCArray<WalkBoxes::Vert>>(), "DCArray<WalkBoxes::Vert>"},
        {GetMetaClassDescription<DCArray<Vector3>>(), "DCArray<Vector3>"},
        {GetMetaClassDescription<DCArray<WalkBoxes::Quad>>(), "DCArray<WalkBoxes::Quad>"},
        {GetMetaClassDescription<SArray<int32_t, 3>>(), "SArray<int,3>"},
        {GetMetaClassDescription<SArray<WalkBoxes::Edge, 3>>(), "SArray<WalkBoxes::Edge,3>"},
        {GetMetaClassDescription<SArray<float, 3>>(), "SArray<float,3>"},
        {GetMetaClassDescription<SArray<int32_t, 4>>(), "SArray<int,4>"},
    };
    for (const auto& [container, name] : containers)
        EXPECT_STREQ(container->GetTypeName().c_str(), name);
    MetaClassDescription* const handle = GetMetaClassDescription<Handle<WalkBoxes>>();
    EXPECT_STREQ(handle->GetTypeName().c_str(), "Handle<WalkBoxes>");
    EXPECT_EQ(handle->mFlags & 0x20004u, 0x20004u);
    // A new triangle's defaults.
    const WalkBoxes::Tri tri;
    EXPECT_EQ(tri.mNormal, -1);
    EXPECT_EQ(tri.mQuadBuddy, -1);
    EXPECT_EQ(tri.mMaxRadius, 0.0f);
    EXPECT_EQ(tri.mEdgeInfo[2].mEdgeFlags, 0u);
}

// A quad (a, b, c, d) becomes (a, b, c) and (d, c, b) after the file's own triangles, over the existing
// vertices; the quads are gone, the adjacency reaches them, and the resource takes its stream's name.
TEST(WalkBoxesFile, QuadsBecomeTrianglesAfterTheFilesOwn) {
    RegisterMetaClassDescriptions();
    WalkBoxes written = SquareWithQuad();
    const std::vector<uint8_t> bytes = WriteDescribedChecked(written);
    // Writing stored the quad and left the resource as a load would.
    EXPECT_EQ(written.GetTriCount(), 4);
    EXPECT_TRUE(written.mQuads.IsEmpty());

    WalkBoxes read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    ASSERT_EQ(read.GetTriCount(), 4);
    EXPECT_EQ(Corners(read, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Corners(read, 1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(Corners(read, 2), (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(Corners(read, 3), (std::vector<int>{5, 2, 4}));
    EXPECT_EQ(read.mVerts.GetSize(), 6);
    EXPECT_TRUE(read.mQuads.IsEmpty());
    EXPECT_EQ(read.mTris[0].mEdgeInfo[1].mEdgeDest, 2);
    EXPECT_EQ(read.mTris[2].mEdgeInfo[1].mEdgeDest, 3);
    EXPECT_STREQ(read.mName.c_str(), "test.bin");
}

// One quad and no triangles: two triangles sharing the quad's diagonal from corner 1 to corner 2.
TEST(WalkBoxesFile, LoneQuad) {
    RegisterMetaClassDescriptions();
    WalkBoxes written;
    for (const Vector3& v : {Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 1)})
        written.AddVert(v.x, v.y, v.z, true);
    written.mQuads.PushBackDefault().mVerts = SArray<int32_t, 4>{{0, 1, 2, 3}};
    WalkBoxes read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(written), read));
    ASSERT_EQ(read.GetTriCount(), 2);
    EXPECT_EQ(Corners(read, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Corners(read, 1), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(read.mTris[0].mEdgeInfo[1].mEdgeDest, 1);
    EXPECT_EQ(read.mTris[0].mEdgeInfo[1].mEdgeDestEdge, 1);
    EXPECT_EQ(read.mVerts.GetSize(), 4);
}

// Quads over a tilted grid whose file holds some vertices twice and some positions within 1e-6 of
// another: read, every quad corner takes the vertex that adding its triangles one by one (each corner
// the first vertex at its position) gives, and the derived pool of normals is the same.
TEST(WalkBoxesFile, QuadCornersTakeTheFirstVertexAtTheirPosition) {
    RegisterMetaClassDescriptions();
    constexpr int kSide = 12;
    WalkBoxes written;
    const auto at = [](int x, int z) {
        return Vector3(float(x) * 0.7f, float(x * z % 5) * 0.13f, float(z) * 0.9f);
    };
    for (int z = 0; z <= kSide; ++z)
        for (int x = 0; x <= kSide; ++x)
            written.AddVert(at(x, z).x, at(x, z).y, at(x, z).z, true);
    // Twins of some grid positions after the grid (a later duplicate) and one 0.5e-6 away.
    written.AddVert(at(3, 3).x, at(3, 3).y, at(3, 3).z, true);
    written.AddVert(at(5, 7).x + 0.5e-6f, at(5, 7).y, at(5, 7).z, true);
    const int twin = written.mVerts.GetSize() - 2;
    const int nearTwin = written.mVerts.GetSize() - 1;
    const auto index = [](int x, int z) { return z * (kSide + 1) + x; };
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) {
            int a = index(x, z);
            if (x == 3 && z == 3)
                a = twin; // the quad names the later twin: its corners still take the first vertex
            if (x == 5 && z == 7)
                a = nearTwin;
            written.mQuads.PushBackDefault().mVerts =
                SArray<int32_t, 4>{{a, index(x, z + 1), index(x + 1, z), index(x + 1, z + 1)}};
        }
    WalkBoxes expected;
    expected.mVerts = written.mVerts;
    for (const WalkBoxes::Quad& quad : written.mQuads) {
        const auto p = [&](int corner) { return written.mVerts[quad.mVerts[corner]].mPos; };
        expected.AddTri(p(0), p(1), p(2), false);
        expected.AddTri(p(3), p(2), p(1), false);
    }

    WalkBoxes read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(written), read));
    ASSERT_EQ(read.GetTriCount(), 2 * kSide * kSide);
    ASSERT_EQ(read.mVerts.GetSize(), expected.mVerts.GetSize());
    for (int t = 0; t < read.GetTriCount(); ++t)
        ASSERT_EQ(Corners(read, t), Corners(expected, t)) << "triangle " << t;
    EXPECT_EQ(Corners(read, 2 * (3 * kSide + 3)), (std::vector<int>{index(3, 3), index(3, 4), index(4, 3)}));
    EXPECT_EQ(Corners(read, 2 * (7 * kSide + 5))[0], index(5, 7));
    ASSERT_EQ(read.mNormals.GetSize(), expected.mNormals.GetSize());
    for (int i = 0; i < read.mNormals.GetSize(); ++i)
        EXPECT_EQ((read.mNormals[i] - expected.mNormals[i]).LengthSquared(), 0.0f) << "normal " << i;
    for (int t = 0; t < read.GetTriCount(); ++t)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(read.mTris[t].mVertOffsets[c], expected.mTris[t].mVertOffsets[c]);
            EXPECT_EQ(read.mTris[t].mEdgeInfo[c].mEdgeDir, expected.mTris[t].mEdgeInfo[c].mEdgeDir);
        }
}

// Without quads a file loads as written (the derived data included), apart from the name; the flags a
// file gives its triangles stay.
TEST(WalkBoxesFile, FileWithoutQuadsLoadsAsWritten) {
    RegisterMetaClassDescriptions();
    WalkBoxes written = MakeStrip(4);
    written.mName = "strip.wbox";
    written.mTris[1].mFlags.mFlags |= WalkBoxes::kTriDisabled | 0x1000;
    WalkBoxes read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(written), read));
    read.mName = written.mName;
    EXPECT_EQ(WriteDescribedChecked(read), WriteDescribedChecked(written));
    EXPECT_EQ(read.mTris[1].mFlags.mFlags, WalkBoxes::kTriDisabled | 0x1000u);
}

// Operation 22 names the resource and leaves its geometry.
TEST(WalkBoxesFile, SetObjectName) {
    WalkBoxes w = MakeSquare();
    String name("harbour.wbox");
    EXPECT_EQ(
        RunMetaOperation(&w, GetMetaClassDescription<WalkBoxes>(), nullptr, eMetaOp_SetObjectName, &name),
        eMetaOp_Succeed);
    EXPECT_STREQ(w.mName.c_str(), "harbour.wbox");
    EXPECT_EQ(w.GetTriCount(), 2);
}

// Damaged files fail whole, with one console error, and leave the resource read into as it was: indices
// past the vertices (of a triangle, an edge or a quad), a count the bytes cannot hold, a cut-off edge.
TEST(WalkBoxesFile, DamagedFilesAreRefused) {
    RegisterMetaClassDescriptions();
    WalkBoxes written = SquareWithQuad();
    // Markers in the triangles' unread mQuadBuddy fields locate them in the bytes.
    written.mTris[0].mQuadBuddy = 0x5A5A5A5A;
    written.mTris[1].mQuadBuddy = 0x6B6B6B6B;
    const std::vector<uint8_t> good = WriteDescribedChecked(written);
    const size_t tri0 = FindI32(good, 0x5A5A5A5A);
    const size_t tri1 = FindI32(good, 0x6B6B6B6B);
    // Triangle 1: the marker, its radius, the corners' block, corners 0 2 3, the edges' block, edge 0's
    // start and end; the triangle count before triangle 0's flags, normal and marker; the quad last.
    const size_t corner0 = tri1 + 12;
    const size_t edgeStart = tri1 + 28;
    const size_t count = tri0 - 12;
    const size_t quadLast = good.size() - 4;
    ASSERT_EQ(GetI32(good, corner0 + 4), 2);
    ASSERT_EQ(GetI32(good, corner0 + 8), 3);
    ASSERT_EQ(GetI32(good, edgeStart + 4), 2);
    ASSERT_EQ(GetI32(good, count), 2);
    ASSERT_EQ(GetI32(good, quadLast), 5);

    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        size_t keep; // bytes kept (0: all)
    };
    const Case cases[] = {
        {"triangle corner past the vertices", corner0, 6, 0},
        {"negative triangle corner", corner0, -1, 0},
        {"edge start past the vertices", edgeStart, 50, 0},
        {"quad corner past the vertices", quadLast, 6, 0},
        {"triangle count past the bytes", count, 0x00FFFFFF, 0},
        {"cut inside an edge", 0, 0, edgeStart + 10},
        {"cut inside the quad", 0, 0, good.size() - 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.keep)
            bytes.resize(c.keep);
        else
            SetI32(bytes, c.at, c.value);
        WalkBoxes read = MakeSquare();
        read.mName = "kept.wbox";
        const ConsoleErrorCount errors;
        EXPECT_FALSE(ReadDescribed(bytes, read)) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        EXPECT_EQ(read.GetTriCount(), 2) << c.what;
        EXPECT_EQ(read.mVerts.GetSize(), 4) << c.what;
        EXPECT_STREQ(read.mName.c_str(), "kept.wbox") << c.what;
    }
}

// A resource whose triangles name vertices it lacks fails to write, saying which.
TEST(WalkBoxesFile, WritingBadIndicesFails) {
    RegisterMetaClassDescriptions();
    WalkBoxes bad = MakeSquare();
    bad.mTris[1].mVerts[2] = 9;
    const ConsoleErrorCount errors;
    bool ok = true;
    WriteDescribed(bad, ok);
    EXPECT_FALSE(ok);
    const std::vector<std::string> texts = errors.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "walk boxes test.bin: triangle 1 names the vertex 9 of 4");
}

} // namespace
} // namespace cvtest

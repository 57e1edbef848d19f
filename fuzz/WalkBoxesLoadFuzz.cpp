// Fuzz target: a ".wbox" file read into walk boxes, in any of the stream forms, then searched over.
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/nav/PathList.h"
#include "scene/nav/WalkBoxes.h"
#include "tests/nav/WalkBoxesTestSupport.h"

#include <memory>

namespace {

bool IsIndex(int32_t index, int count) {
    return index >= 0 && index < count;
}

// What every loaded resource holds: no quads, corners and edges on its vertices, derived indices into its
// pools and adjacency onto its triangles.
void CheckLoaded(const WalkBoxes& w) {
    if (!w.mQuads.IsEmpty())
        FuzzFail("a loaded resource still holds quads");
    const int verts = w.mVerts.GetSize();
    const int normals = w.mNormals.GetSize();
    for (const WalkBoxes::Tri& tri : w.mTris) {
        if (!IsIndex(tri.mNormal, normals))
            FuzzFail("a triangle's normal is not in the pool");
        for (int i = 0; i < 3; ++i) {
            const WalkBoxes::Edge& edge = tri.mEdgeInfo[i];
            if (!IsIndex(tri.mVerts[i], verts) || !IsIndex(edge.mV1, verts) || !IsIndex(edge.mV2, verts))
                FuzzFail("a corner or edge names no vertex");
            if (!IsIndex(tri.mVertOffsets[i], normals) || !IsIndex(edge.mEdgeDir, normals))
                FuzzFail("a corner inset or edge direction is not in the pool");
            if ((edge.mEdgeFlags & WalkBoxes::kEdgeShared) && !IsIndex(edge.mEdgeDest, w.GetTriCount()))
                FuzzFail("a shared edge leads to no triangle");
        }
    }
}

} // namespace

// Whatever the bytes, the read ends cleanly; a failed read leaves the resource as it was, and a loaded one
// answers queries and searches, and is written as a file that reads back and is written again alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    MetaStream s;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.wbox", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read)) {
        WalkBoxes w = cvtest::MakeSquare();
        const bool read = PerformMetaSerialize(s, &w, GetMetaClassDescription<WalkBoxes>());
        if (!read && (w.GetTriCount() != 2 || w.mVerts.GetSize() != 4))
            FuzzFail("a failed read changed the walk boxes");
        if (read) {
            CheckLoaded(w);
            FuzzCheckRewrite(w, "fuzz.wbox");
            if (w.GetTriCount() > 0) {
                const Vector3 from = w.mVerts[w.mTris[0].mVerts[0]].mPos;
                const Vector3 to = w.mVerts[w.mTris[w.GetTriCount() - 1].mVerts[2]].mPos;
                w.FindNearestTri(from);
                Vector3 out;
                w.RayIntersect(from + Vector3(0, 1, 0), Vector3::Down, 0.1f, &out, -1.0f);
                PathList path;
                w.FindPath(from, to, 0.0f, &path, true);
            }
        }
    }
    s.Close();
    return 0;
}

// Walk boxes our own writer makes, in each stream form: a square, a strip, and a square with a quad.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < 4; ++form) {
        for (int kind = 0; kind < 3; ++kind) {
            WalkBoxes w = kind == 1 ? cvtest::MakeStrip(6) : cvtest::MakeSquare();
            if (kind == 2) {
                w.AddVert(2, 0, 0, true);
                w.AddVert(2, 0, 1, true);
                w.mQuads.PushBackDefault().mVerts = SArray<int32_t, 4>{{1, 4, 2, 5}};
            }
            std::vector<uint8_t> bytes;
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.wbox", &bytes),
                            MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
            s.SetWriteEnciphered((form & 2) != 0);
            PerformMetaSerialize(s, &w, GetMetaClassDescription<WalkBoxes>());
            if (!s.Close())
                FuzzFail("the writer cannot make seed walk boxes");
            out.push_back(std::move(bytes));
        }
    }
}

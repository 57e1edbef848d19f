// cvpack's mesh command: a mesh described as text in the manner of a Wavefront OBJ file (positions,
// texture coordinates, normals, faces), with texture records and triangle sets, made into the engine's
// ".d3dmesh" file through the mesh's own serialisation on a headless device.
#include "tools/PackTool.h"

#include "filesys/PathName.h"
#include "foundation/BoundingBox.h"
#include "foundation/Sphere.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaHandle.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/SkinningBlock.h"
#include "tools/PackToolFiles.h"
#include "tools/ResourceFromText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace {

// The most vertices 16-bit indices can name; more make 32-bit indices.
constexpr size_t kMaxIndex16Vertices = size_t(std::numeric_limits<uint16_t>::max()) + 1;
// Far above any mesh written by hand, and well inside what 32-bit counts and buffers hold.
constexpr size_t kMaxVertices = size_t(1) << 24;
// Counted over all sets together, since they share one index buffer. At four bytes an index this
// comes to 2^28 bytes, so both the count and the byte size fit an int32_t.
constexpr size_t kMaxIndices = size_t(1) << 26;
// Floats a vertex takes in each stream. They set both the stride in MakeStream and how much
// BuildMesh copies from each vector, so the two stay in step.
constexpr int32_t kPositionFloats = 3;
constexpr int32_t kNormalFloats = 3;
constexpr int32_t kTexCoordFloats = 2;
// A corner's parts (position, texture coordinate, normal), counted from 1 as the text gives them; 0 for
// a part it leaves out.
using Corner = std::array<uint32_t, 3>;
// Places of the parts within a Corner, in the order "v/vt/vn" writes them. ParseCorner's table of
// counts follows the same order.
constexpr size_t kPosition = 0;
constexpr size_t kTexCoord = 1;
constexpr size_t kNormal = 2;

// One "set" line and the faces below it, which become one triangle set of the mesh.
struct SetText {
    // The texture's place in each slot's list, or -1 for none. It has no initial value of its own,
    // so sets are made through NewSet.
    std::array<int32_t, D3DMesh::kTextureSlotCount> mTxIndex;
    std::vector<uint32_t> mIndices; // into the mesh's vertices
};

// What the text gives, line by line.
struct MeshText {
    std::string mName;
    // The names of each slot in the order given. A "set" line refers to them by that place,
    // counted from 0, unlike the parts of a corner, which count from 1.
    std::array<std::vector<std::string>, D3DMesh::kTextureSlotCount> mTextures;
    std::vector<Vector3> mPositions;
    // Skinning: the bones named by "bone" lines; each position is moved by the bone named last before it
    // (-1 before any), and every vertex by its position's bone.
    std::vector<std::string> mBones;
    // Runs parallel to mPositions: each "v" line adds one entry to both, so the same number
    // reaches a position and its bone.
    std::vector<int32_t> mBoneOfPosition;
    std::vector<Vector2> mTexCoords;
    std::vector<Vector3> mNormals;
    std::vector<SetText> mSets;
    // Every distinct corner is one vertex of the mesh, in the order first met.
    std::map<Corner, uint32_t> mVertexOfCorner;
    // The corner behind each vertex number, the reverse of mVertexOfCorner. The streams are filled
    // by walking this list, so its order is the order of vertices in the buffers.
    std::vector<Corner> mVertices;
    // The sum over all sets, kept up by AddFace to hold the total within kMaxIndices.
    size_t mIndexCount = 0;
    // Becomes true at the first corner of the text, which decides for the whole mesh whether there
    // are texture coordinates and normals.
    bool mbCornerFormSet = false;
    bool mbTexCoords = false;
    bool mbNormals = false;
};

// A set with no texture in any slot. Zero would not do as the empty value, as it names the first
// texture of a slot.
SetText NewSet() {
    SetText set;
    set.mTxIndex.fill(-1);
    return set;
}

// "<slot>=<index>": the set's texture of a slot, which must have been named before.
bool ParseSetTexture(const std::string& word, const MeshText& mesh, SetText& set, std::string& reason) {
    // For "0=2" the slot is 0 and the index 2, which needs three "texture 0 ..." lines above this
    // one.
    const size_t equals = word.find('=');
    int32_t slot = -1;
    int32_t index = -1;
    if (equals == std::string::npos || !ParseInt32(word.substr(0, equals), slot) ||
        !ParseInt32(word.substr(equals + 1), index)) {
        reason = "not \"<slot>=<texture index>\": " + word;
        return false;
    }
    if (slot < 0 || slot >= D3DMesh::kTextureSlotCount || index < 0 ||
        size_t(index) >= mesh.mTextures[size_t(slot)].size()) {
        reason = "no texture " + word.substr(equals + 1) + " in slot " + word.substr(0, equals);
        return false;
    }
    set.mTxIndex[size_t(slot)] = index;
    return true;
}

// "v", "v/vt", "v//vn" or "v/vt/vn", each part a number of an element given before.
bool ParseCorner(const std::string& word, const MeshText& mesh, Corner& corner, std::string& reason) {
    // Parts left out stay 0, which is free to mean "none" because the text counts from 1. "5//2"
    // reads as "5", an empty part and "2", giving {5, 0, 2}.
    corner = {0, 0, 0};
    const size_t counts[] = {mesh.mPositions.size(), mesh.mTexCoords.size(), mesh.mNormals.size()};
    size_t at = 0;
    for (size_t part = 0; part < corner.size(); ++part) {
        // Without a further slash the part runs to the end of the word, and that same value ends
        // the loop below.
        const size_t slash = std::min(word.find('/', at), word.size());
        const std::string text = word.substr(at, slash - at);
        if (!text.empty()) {
            int32_t number = 0;
            // Zero and negative numbers are refused, so the counting back from the newest element
            // that OBJ files allow is not taken. The upper bound lets later code subtract one and
            // index the lists without another check.
            if (!ParseInt32(text, number) || number < 1 || size_t(number) > counts[part]) {
                reason = "the corner " + word + " names an element not given before it";
                return false;
            }
            corner[part] = uint32_t(number);
        } else if (part == kPosition) {
            reason = "the corner " + word + " has no position";
            return false;
        }
        if (slash == word.size())
            break;
        at = slash + 1;
        // Reached only when a slash follows the third part, as in "1/2/3/4" or "1/2/3/".
        if (part + 1 == corner.size()) {
            reason = "the corner " + word + " has more than three parts";
            return false;
        }
    }
    return true;
}

// One face: three or more corners, made into a fan of triangles of the current set.
bool AddFace(const std::vector<std::string>& words, MeshText& mesh, std::string& reason) {
    // Four words are the keyword and three corners.
    if (words.size() < 4) {
        reason = "a face needs three corners";
        return false;
    }
    // Faces before any "set" line go into a set without textures, so a plain list of faces is
    // enough for a mesh.
    if (mesh.mSets.empty())
        mesh.mSets.push_back(NewSet());
    // The face's corners as vertex numbers, gathered in full first, so a bad corner leaves no
    // half-made triangles in the set.
    std::vector<uint32_t> vertices;
    for (size_t i = 1; i < words.size(); ++i) {
        Corner corner;
        if (!ParseCorner(words[i], mesh, corner, reason))
            return false;
        // Every vertex has the same streams: every corner gives the same parts.
        const bool texCoords = corner[kTexCoord] != 0;
        const bool normals = corner[kNormal] != 0;
        if (!mesh.mbCornerFormSet) {
            mesh.mbCornerFormSet = true;
            mesh.mbTexCoords = texCoords;
            mesh.mbNormals = normals;
        } else if (texCoords != mesh.mbTexCoords || normals != mesh.mbNormals) {
            reason = "the corner " + words[i] + " gives other parts than the corners before it";
            return false;
        }
        // A corner met before keeps its vertex, and a new one gets the next number. With "1/1 2/2
        // 3/3" and then "1/1 3/3 4/4", the second face adds only vertex 3. A position used with
        // two different normals makes two vertices.
        const auto [it, added] = mesh.mVertexOfCorner.emplace(corner, uint32_t(mesh.mVertices.size()));
        if (added) {
            if (mesh.mVertices.size() >= kMaxVertices) {
                reason = "more than " + std::to_string(kMaxVertices) + " vertices";
                return false;
            }
            mesh.mVertices.push_back(corner);
        }
        vertices.push_back(it->second);
    }
    std::vector<uint32_t>& indices = mesh.mSets.back().mIndices;
    // Every triangle starts at the face's first corner: four corners give 0 1 2 and 0 2 3, so n
    // corners make n - 2 triangles. The fan fills the outline properly for convex faces; the
    // winding is that of the text.
    for (size_t i = 1; i + 1 < vertices.size(); ++i) {
        if (mesh.mIndexCount + 3 > kMaxIndices) {
            reason = "more than " + std::to_string(kMaxIndices) + " indices";
            return false;
        }
        indices.insert(indices.end(), {vertices[0], vertices[i], vertices[i + 1]});
        mesh.mIndexCount += 3;
    }
    return true;
}

// Takes one line into `mesh`, or answers false with the reason. Order matters: faces use elements
// above them, sets use textures above them, and positions take the bone above them.
bool AddLine(const std::string& line, MeshText& mesh, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    const std::string& keyword = words[0];
    // The line after its keyword, which the number lists are read from as a whole.
    const std::string rest = TrimmedText(line.substr(keyword.size()));
    if (keyword == "name") {
        if (words.size() != 2) {
            reason = "not \"name <mesh name>\"";
            return false;
        }
        mesh.mName = words[1];
        return true;
    }
    if (keyword == "texture") {
        int32_t slot = -1;
        if (words.size() != 3 || !ParseInt32(words[1], slot) || slot < 0 ||
            slot >= D3DMesh::kTextureSlotCount) {
            reason = "not \"texture <slot 0 to 10> <texture name>\"";
            return false;
        }
        // The same name may be given again and gets an entry of its own, so the places of the
        // others in the slot do not shift.
        mesh.mTextures[size_t(slot)].push_back(words[2]);
        return true;
    }
    if (keyword == "v" || keyword == "vn") {
        float xyz[3] = {};
        if (!ParseFloats(rest, xyz, 3)) {
            reason = "not three finite numbers: " + rest;
            return false;
        }
        (keyword == "v" ? mesh.mPositions : mesh.mNormals).push_back(Vector3(xyz[0], xyz[1], xyz[2]));
        // The newest bone's place in mBones: -1 before any "bone" line, 1 after two of them. The
        // bone must therefore stand above the positions it moves.
        if (keyword == "v")
            mesh.mBoneOfPosition.push_back(int32_t(mesh.mBones.size()) - 1);
        return true;
    }
    if (keyword == "vt") {
        float uv[2] = {};
        if (!ParseFloats(rest, uv, 2)) {
            reason = "not two finite numbers: " + rest;
            return false;
        }
        mesh.mTexCoords.push_back(Vector2(uv[0], uv[1]));
        return true;
    }
    // Starts a new set even without any textures; the faces that follow go to it. One that gets no
    // faces is dropped by BuildMesh.
    if (keyword == "set") {
        SetText set = NewSet();
        for (size_t i = 1; i < words.size(); ++i)
            if (!ParseSetTexture(words[i], mesh, set, reason))
                return false;
        mesh.mSets.push_back(set);
        return true;
    }
    if (keyword == "bone") {
        if (words.size() != 2) {
            reason = "not \"bone <bone name>\"";
            return false;
        }
        // AddSkinning puts all bones in a single palette, so the capacity of one palette limits
        // the whole mesh.
        if (mesh.mBones.size() >= size_t(kSkinningPaletteCapacity)) {
            reason = "more bones than a palette holds";
            return false;
        }
        mesh.mBones.push_back(words[1]);
        return true;
    }
    if (keyword == "f")
        return AddFace(words, mesh, reason);
    reason = "unknown line \"" + keyword + "\" (name, texture, bone, v, vt, vn, set or f)";
    return false;
}

// A stream of `floats` floats a vertex in one slot, of the kind a reader gives it, filled from the
// vertices' corners.
template <class F>
C3VertexBuffer* MakeStream(const MeshText& mesh, int32_t kind, int32_t slot, int32_t floats, F&& value) {
    // The buffer is made here and passes to the caller. When its memory cannot be locked it is
    // deleted here and null is returned, which the callers find by asking the mesh for the stream
    // afterwards.
    C3VertexBuffer* const b = new C3VertexBuffer;
    const int32_t count = int32_t(mesh.mVertices.size());
    // The stride is exactly the floats of this one stream, with no padding. That is why vertex v
    // starts at float v * floats below: with three floats, vertex 2 starts at float 6.
    b->Create(count, floats * int32_t(sizeof(float)), kind, eVertexUsage_Static);
    b->SetComponent(slot, 0, floats, eVTypeFloat);
    if (!b->Lock(false) || !b->GetLockedData()) {
        b->Unlock();
        delete b;
        return nullptr;
    }
    float* const data = static_cast<float*>(b->GetLockedData());
    for (int32_t v = 0; v < count; ++v)
        value(mesh.mVertices[size_t(v)], data + size_t(v) * size_t(floats));
    b->Unlock();
    return b;
}

// The box around the given vertices. These are vertex numbers of the mesh, not position numbers:
// each goes through its corner to a position, less one because corners count from 1. An empty list
// gives the box as constructed.
BoundingBox BoxOf(const MeshText& mesh, const std::vector<uint32_t>& vertices) {
    BoundingBox box;
    bool first = true;
    for (const uint32_t v : vertices) {
        const Vector3& p = mesh.mPositions[mesh.mVertices[v][kPosition] - 1];
        // The first point replaces whatever the new box holds; extending from the start would draw
        // the box's initial corners into the result.
        if (first)
            box.SetToPoint(p);
        else
            box.Extend(p);
        first = false;
    }
    return box;
}

// One palette of the text's bones (each with the sphere around the positions it moves), the bone list,
// every set drawn with that palette, and the blend streams: one bone a vertex at full weight. A position
// before the first bone line stays with the first bone.
bool AddSkinning(const MeshText& text, D3DMesh& mesh, std::string& reason) {
    mesh.mFlags.mFlags |= D3DMesh::eDeformable;
    // Turns the -1 of a position above the first "bone" line into bone 0. Both the palette's
    // counts and the index stream use this, so they agree on which bone moves a vertex.
    const auto boneOf = [&](const Corner& c) { return std::max(text.mBoneOfPosition[c[kPosition] - 1], 0); };
    DCArray<D3DMesh::PaletteEntry>& palette = mesh.mBonePalettes.PushBackDefault();
    for (size_t b = 0; b < text.mBones.size(); ++b) {
        std::vector<uint32_t> moved;
        for (size_t v = 0; v < text.mVertices.size(); ++v)
            if (size_t(boneOf(text.mVertices[v])) == b)
                moved.push_back(uint32_t(v));
        D3DMesh::PaletteEntry& entry = palette.PushBackDefault();
        entry.mBoneName = Symbol(text.mBones[b].c_str());
        // Counts vertices of the mesh, so a position that became two vertices through differing
        // normals counts twice.
        entry.mNumVerts = int32_t(moved.size());
        // A bone that moves nothing still gets its entry, with the bounds left as constructed.
        // Leaving it out would shift the bones after it away from the numbers in the index stream.
        if (!moved.empty()) {
            entry.mBoundingBox = BoxOf(text, moved);
            entry.mBoundingBox.GetBoundingSphere(entry.mBoundingSphere);
        }
        mesh.mBoneData.PushBackDefault().mBoneName = entry.mBoneName;
    }
    // The sets must already be in the mesh, so BuildMesh calls this after making them. Palette 0
    // is the one added above.
    for (D3DMesh::TriangleSet& set : mesh.mTriangleSets)
        set.mBonePaletteIndex = 0;
    mesh.SetStream(D3DMesh::eStreamBlendWeights,
                   MakeStream(text, eVertexStream_BlendWeight, eVertexSlot_BlendWeights, 1,
                              [](const Corner&, float* out) { out[0] = 1.0f; }));
    // The bone's place in the palette, stored as a float like the other streams' values.
    mesh.SetStream(D3DMesh::eStreamBlendIndices,
                   MakeStream(text, eVertexStream_BlendIndex, eVertexSlot_BlendIndices, 1,
                              [&](const Corner& c, float* out) { out[0] = float(boneOf(c)); }));
    if (!mesh.GetStream(D3DMesh::eStreamBlendWeights) || !mesh.GetStream(D3DMesh::eStreamBlendIndices)) {
        reason = "the device cannot hold the bone streams";
        return false;
    }
    return true;
}

// The mesh the text describes, its buffers made on the device; false with the reason.
bool BuildMesh(const MeshText& text, D3DMesh& mesh, std::string& reason) {
    // Vertices come only from the corners of faces, so a text with positions but no "f" line ends
    // here. Past this point the box, the sets and the buffers have something to hold.
    if (text.mVertices.empty()) {
        reason = "no faces";
        return false;
    }
    mesh.mName = String(text.mName.c_str());
    for (int32_t slot = 0; slot < D3DMesh::kTextureSlotCount; ++slot)
        for (const std::string& name : text.mTextures[size_t(slot)])
            mesh.mTextures[slot].PushBackDefault().mName = Handle<C3Texture>(String(name.c_str()));

    // Every vertex of the mesh, so that the box covers what the faces use. A position no face
    // names does not widen it.
    std::vector<uint32_t> all(text.mVertices.size());
    for (size_t v = 0; v < all.size(); ++v)
        all[v] = uint32_t(v);
    mesh.mBoundingBox = BoxOf(text, all);
    mesh.mBoundingBox.GetBoundingSphere(mesh.mBoundingSphere);
    for (DCArray<D3DMesh::Texture>& slot : mesh.mTextures)
        for (D3DMesh::Texture& texture : slot) {
            // Each texture record gets the bounds of the whole mesh, not only of the sets that use
            // it.
            texture.mBoundingBox = mesh.mBoundingBox;
            texture.mBoundingSphere = mesh.mBoundingSphere;
        }

    // The indices of all sets end to end, in the order of the triangle sets.
    std::vector<uint32_t> indices;
    for (const SetText& setText : text.mSets) {
        // Skipped sets leave no gap in mTriangleSets. An empty one could not go on, as the
        // smallest and largest element of an empty list must not be read.
        if (setText.mIndices.empty())
            continue;
        D3DMesh::TriangleSet& set = mesh.mTriangleSets.PushBackDefault();
        for (int32_t slot = 0; slot < D3DMesh::kTextureSlotCount; ++slot)
            set.mTxIndex[slot] = setText.mTxIndex[size_t(slot)];
        // The count before this set's indices are added is where it starts. After a set of 12
        // indices, one of 6 starts at 12 and draws 2 triangles.
        set.mStartIndex = int32_t(indices.size());
        set.mNumPrimitives = int32_t(setText.mIndices.size() / 3);
        set.mNumTotalIndices = int32_t(setText.mIndices.size());
        // The range of vertices this set touches, both ends included. The indices stay relative to
        // the whole mesh, not to this lowest vertex.
        set.mMinVertIndex = int32_t(*std::min_element(setText.mIndices.begin(), setText.mIndices.end()));
        set.mMaxVertIndex = int32_t(*std::max_element(setText.mIndices.begin(), setText.mIndices.end()));
        set.mBoundingBox = BoxOf(text, setText.mIndices);
        set.mBoundingBox.GetBoundingSphere(set.mBoundingSphere);
        indices.insert(indices.end(), setText.mIndices.begin(), setText.mIndices.end());
    }

    // With 65,536 vertices the highest index is 65,535 and still fits 16 bits; one vertex more
    // makes the buffer 32-bit.
    const bool narrow = text.mVertices.size() <= kMaxIndex16Vertices;
    C3IndexBuffer* const ib = new C3IndexBuffer;
    mesh.SetIndexBuffer(ib);
    ib->Create(int32_t(indices.size()),
               narrow ? C3IndexBuffer::kFormatIndex16 : C3IndexBuffer::kFormatIndex32, 0);
    if (!ib->Lock() || !ib->GetLockedData()) {
        reason = "the device cannot hold the indices";
        return false;
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        if (narrow) {
            // The cast loses nothing, since `narrow` holds only when every vertex number fits.
            // Each index is copied at its own size, so the step through the buffer matches the
            // format it was created with.
            const uint16_t index = uint16_t(indices[i]);
            std::memcpy(static_cast<uint8_t*>(ib->GetLockedData()) + i * sizeof index, &index, sizeof index);
        } else {
            std::memcpy(static_cast<uint8_t*>(ib->GetLockedData()) + i * sizeof indices[i], &indices[i],
                        sizeof indices[i]);
        }
    }
    ib->Unlock();

    // Copies n floats starting at a vector's first component, relying on the components lying next
    // to each other in memory.
    const auto put = [](float* out, const float* in, int32_t n) {
        std::memcpy(out, in, size_t(n) * sizeof(float));
    };
    mesh.SetStream(D3DMesh::eStreamPositions, MakeStream(text, eVertexStream_Position, eVertexSlot_Position,
                                                         kPositionFloats, [&](const Corner& c, float* out) {
                                                             put(out, &text.mPositions[c[kPosition] - 1].x,
                                                                 kPositionFloats);
                                                         }));
    // Made only when the corners gave normals. Every corner then has one, so subtracting one from
    // its number cannot go below zero; the texture coordinates work the same way.
    if (text.mbNormals)
        mesh.SetStream(D3DMesh::eStreamNormals, MakeStream(text, eVertexStream_Normal, eVertexSlot_Normal,
                                                           kNormalFloats, [&](const Corner& c, float* out) {
                                                               put(out, &text.mNormals[c[kNormal] - 1].x,
                                                                   kNormalFloats);
                                                           }));
    if (text.mbTexCoords)
        mesh.SetStream(D3DMesh::eStreamUV1, MakeStream(text, eVertexStream_TexCoord, eVertexSlot_TexCoord0,
                                                       kTexCoordFloats, [&](const Corner& c, float* out) {
                                                           put(out, &text.mTexCoords[c[kTexCoord] - 1].x,
                                                               kTexCoordFloats);
                                                       }));
    // Without "bone" lines the mesh gets no palette, no blend streams and no deformable flag.
    if (!text.mBones.empty() && !AddSkinning(text, mesh, reason))
        return false;
    // The streams were set without looking at what MakeStream returned, so failures are gathered
    // here. A stream the text does not call for is not missed.
    if (!mesh.GetStream(D3DMesh::eStreamPositions) ||
        (text.mbNormals && !mesh.GetStream(D3DMesh::eStreamNormals)) ||
        (text.mbTexCoords && !mesh.GetStream(D3DMesh::eStreamUV1))) {
        reason = "the device cannot hold the vertices";
        return false;
    }
    return true;
}

} // namespace

// The target's file name goes in before the lines are read, so a "name" line replaces it and a
// text without one still names its mesh.
int MakeMeshFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    MeshText described;
    described.mName = pathname::FileName(target).c_str();
    return MakeResourceFromText<D3DMesh>(source, target, output, described, AddLine, BuildMesh);
}

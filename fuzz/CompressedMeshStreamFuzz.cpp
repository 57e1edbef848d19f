// Fuzz target: the compressed streams of mesh files (normals, tangents, weights, texture coordinates
// and indices) read from a stream and decoded, and whole meshes read without a device.
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/CompressedVertexStreams.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The first byte chooses what the rest is.
enum MeshStreamInput : uint8_t { eRunStream, eIndexStream, eWholeMeshFile, kMeshStreamInputs };

// Decoders produce no more values than the stream's bits allow, and bounded ones.
void DecodeRuns(MetaStream& s, uint8_t selector) {
    CompressedRunStream runs;
    if (!SerializeCompressedRunStream(s, runs))
        return;
    // The remainder maps any byte to one of three kinds, for example 7 to kind 1, and leaves the
    // seeds' 0, 1 and 2 as they are.
    const CompressedRunKind kind = CompressedRunKind(selector % 3);
    const uint64_t most = MaxValuesInBits(runs.mBits.size());
    // The minimum is taken in 64 bits before narrowing, so a large bound cannot turn into a
    // negative count. A bound of 10000 becomes 4096 vertices, a bound of 50 stays 50.
    const int32_t numVerts = int32_t(std::min<uint64_t>(most, 4096));
    // Each vertex has two floats, so both buffers are twice the vertex count, while the decoder is
    // given the count of vertices: 4096 of them need 8192 floats.
    std::vector<float> predictions(size_t(numVerts) * 2, 0.25f);
    std::vector<float> out(size_t(numVerts) * 2);
    DecodeCompressedRuns(runs, kind, numVerts, predictions.data(), out.data());
}

void DecodeIndices(MetaStream& s) {
    CompressedIndexStream indices;
    if (!SerializeCompressedIndexStream(s, indices))
        return;
    // The same cap as for runs, but an index is a single value, so the output is not doubled.
    const int32_t count = int32_t(std::min<uint64_t>(MaxValuesInBits(indices.mBits.size()), 4096));
    std::vector<uint16_t> out(static_cast<size_t>(count));
    DecodeCompressedIndices(indices, count, out.data());
}

// Without a device no buffer holds data: the members and stream headers are read and refused cleanly.
void ReadStreamMesh(MetaStream& s) {
    D3DMesh mesh;
    // The buffers are looked at only when the read is refused; an accepted mesh gets no further
    // check.
    if (!PerformMetaSerialize(s, &mesh, GetMetaClassDescription<D3DMesh>()) &&
        (mesh.GetIndexBuffer() || mesh.GetStream(D3DMesh::eStreamPositions)))
        FuzzFail("a refused mesh kept its buffers");
}

std::unique_ptr<MetaStreamMemoryFile> MeshStreamFile(const uint8_t* data, size_t size) {
    return std::make_unique<MetaStreamMemoryFile>("fuzz.d3dmesh", std::vector<uint8_t>(data, data + size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    // The two leading bytes are the kind and the selector. This guard also keeps size - 2 from
    // wrapping round; a size of exactly 2 goes on with an empty file.
    if (size < 2)
        return 0;
    MetaStream s;
    if (!s.OpenOwnedFile(MeshStreamFile(data + 2, size - 2), MetaStream::eMetaStream_Read))
        return 0;
    // The remainder by three leaves 0, 1 or 2, so the default case is exactly eWholeMeshFile: a
    // first byte of 5 reads a mesh. Only the run streams use the selector.
    switch (data[0] % kMeshStreamInputs) {
    case eRunStream:
        DecodeRuns(s, data[1]);
        break;
    case eIndexStream:
        DecodeIndices(s);
        break;
    default:
        ReadStreamMesh(s);
        break;
    }
    s.Close();
    return 0;
}

// Streams our encoders write, and a mesh of members only.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    const auto write = [&](uint8_t kind, uint8_t selector, auto&& body) {
        std::vector<uint8_t> bytes;
        {
            // The inner scope ends the stream, and the file that points at the vector, before the
            // vector is changed below.
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.d3dmesh", &bytes),
                            MetaStream::eMetaStream_Write);
            s.SetWriteEnciphered(false);
            body(s);
            s.Close();
        }
        // The two choosing bytes go in front of the finished stream and are no part of it,
        // matching the data + 2 that the target opens.
        bytes.insert(bytes.begin(), {kind, selector});
        out.push_back(std::move(bytes));
    };
    std::vector<float> pairs(64 * 2);
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = std::sin(float(i) * 0.3f);
    // The target decodes against predictions of 0.25, not 0.5, so the sine values need not come
    // back; nothing compares them.
    const std::vector<float> predictions(pairs.size(), 0.5f);
    for (uint8_t k = 0; k < 3; ++k)
        write(eRunStream, k, [&](MetaStream& s) {
            CompressedRunStream runs;
            EncodeCompressedRuns(pairs.data(), 64, CompressedRunKind(k), predictions.data(), runs);
            SerializeCompressedRunStream(s, runs);
        });
    write(eIndexStream, 0, [&](MetaStream& s) {
        std::vector<uint16_t> indices(90);
        // Since 37 is odd, it shares no factor with 64: the first 64 indices visit each vertex
        // once in wide jumps (0, 37, 10, 47), and the remaining 26 repeat the start.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = uint16_t((i * 37) % 64);
        CompressedIndexStream stored;
        EncodeCompressedIndices(indices.data(), int32_t(indices.size()), stored);
        SerializeCompressedIndexStream(s, stored);
    });
    write(eWholeMeshFile, 0, [&](MetaStream& s) {
        // No index or vertex buffer is set, so only members are written, with one default triangle
        // set and one default texture to give two of the arrays an element.
        D3DMesh mesh;
        mesh.mName = "seed.d3dmesh";
        mesh.mTriangleSets.PushBackDefault();
        mesh.mTextures[0].PushBackDefault();
        PerformMetaSerialize(s, &mesh, GetMetaClassDescription<D3DMesh>());
    });
}

// Fuzz target: whole texture (".d3dtx") and mesh (".d3dmesh") files read on a recording device, through
// their resources' serialise operations: bodies, region headers, index and vertex buffers and the
// checks of what they name.
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/SurfaceFormat.h"
#include "tools/PackTool.h"
#include "tools/ToolRenderDevice.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The first byte chooses what the rest is.
enum ResourceInput : uint8_t { eTextureFile, eMeshFile, kResourceInputs };

// One device for the whole run, kept to the end (it is reachable, not leaked).
void EnsureDevice() {
    static ToolRenderDevice* const sDevice = new ToolRenderDevice;
    static_cast<void>(sDevice);
}

// A refused texture holds nothing; a read one holds no more than its description allows, and is written as a
// file that reads back and is written again alike.
void ReadTexture(MetaStream& s) {
    C3Texture texture;
    const bool read = PerformMetaSerialize(s, &texture, GetMetaClassDescription<C3Texture>());
    if (!read && (texture.GetD3DTexture() || texture.mWidth != 0 || texture.mRegionHeaders.GetSize() != 0))
        FuzzFail("a refused texture kept its body");
    if (read && texture.GetD3DTexture() && (texture.mWidth == 0 || texture.mHeight == 0))
        FuzzFail("a texture without a size made a device texture");
    if (read)
        FuzzCheckRewrite(texture, "fuzz.d3dtx");
}

// A refused mesh holds no buffers and no triangle sets; a read one names only vertices, indices and
// records it holds, and is written as a file that reads back and is written again alike. (Compressed
// normals and tangents are coded as angles: decoded and coded again they may move by a rounding step, so
// a mesh holding compressed buffers is not held to the same bytes.)
void ReadResourceMesh(MetaStream& s) {
    D3DMesh mesh;
    const bool read = PerformMetaSerialize(s, &mesh, GetMetaClassDescription<D3DMesh>());
    if (!read) {
        if (mesh.GetIndexBuffer() || mesh.GetStream(D3DMesh::eStreamPositions) ||
            mesh.mTriangleSets.GetSize() != 0)
            FuzzFail("a refused mesh kept its buffers or sets");
        return;
    }
    const int32_t indices = mesh.GetIndexBuffer() ? mesh.GetIndexBuffer()->mNumIndicies : 0;
    for (const D3DMesh::TriangleSet& set : mesh.mTriangleSets)
        if (set.mStartIndex < 0 || set.mNumPrimitives < 0 ||
            int64_t(set.mStartIndex) + 3 * int64_t(set.mNumPrimitives) > indices)
            FuzzFail("a read mesh has triangles outside its indices");
    if (mesh.mAnimatedVertexCount > mesh.GetLargestStreamVertexCount())
        FuzzFail("a read mesh animates more vertices than it has");
    bool compressed = mesh.GetIndexBuffer() && mesh.GetIndexBuffer()->IsCompressed();
    for (int32_t stream = 0; stream < D3DMesh::kStreamCount; ++stream)
        compressed = compressed || (mesh.GetStream(stream) && mesh.GetStream(stream)->IsCompressed());
    if (!compressed)
        FuzzCheckRewrite(mesh, "fuzz.d3dmesh");
}

std::unique_ptr<MetaStreamMemoryFile> ResourceFile(const uint8_t* data, size_t size) {
    return std::make_unique<MetaStreamMemoryFile>("fuzz.bin", std::vector<uint8_t>(data, data + size));
}

// A small mesh and texture described as text, as the game makers' tool takes them.
constexpr const char* kMeshText = "texture 0 seed.d3dtx\n"
                                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                  "vt 0 1\nvt 1 1\nvt 1 0\nvt 0 0\n"
                                  "vn 0 0 1\n"
                                  "set 0=0\n"
                                  "f 1/1/1 2/2/1 3/3/1 4/4/1\n";
constexpr const char* kTextureText = "size 4 2\n"
                                     "color a FF8000\ncolor b 0040FF80\n"
                                     "row abba\nrow baab\n";

// Textures whose rows are not a multiple of 4 bytes, so that each stored row carries padding: 131 x 3 L8
// (rows longer than one 64-byte copy piece) and 5 x 3 RGB565, each with its full mip chain.
constexpr struct {
    int32_t mFormat;
    int32_t mWidth;
    int32_t mHeight;
} kPaddedRowTextures[] = {{eSurface_L8, 131, 3}, {eSurface_RGB565, 5, 3}};

// Such a texture written by its own serialisation into every kind of stream: plain and compressed
// bodies are read in place, enciphered ones through the file.
void AddPaddedRowTextureSeeds(std::vector<std::vector<uint8_t>>& out) {
    for (const auto& shape : kPaddedRowTextures) {
        C3Texture texture;
        TextureCreateParams params;
        params.mFormat = shape.mFormat;
        params.mWidth = shape.mWidth;
        params.mHeight = shape.mHeight;
        if (!texture.CreateTexture(params))
            continue;
        for (uint32_t mip = 0; mip < texture.mNumMipLevels; ++mip) {
            uint8_t* const data =
                static_cast<uint8_t*>(texture.Lock({eSurface_Unknown, int32_t(mip), false, true, true}));
            if (!data)
                continue;
            const TextureLockContext& c = texture.GetLockContext();
            for (uint64_t i = 0; i < uint64_t(c.mPitch) * c.mHeightInBlocks; ++i)
                data[i] = uint8_t(i * 7 + mip * 101 + 1);
            texture.Unlock();
        }
        texture.mName = "padded";
        for (const bool compressed : {false, true})
            for (const bool enciphered : {false, true}) {
                std::vector<uint8_t> bytes;
                MetaStream w;
                if (!w.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.d3dtx", &bytes),
                                     MetaStream::eMetaStream_Write, 0, compressed))
                    continue;
                w.SetWriteEnciphered(enciphered);
                const bool written =
                    PerformMetaSerialize(w, &texture, GetMetaClassDescription<C3Texture>()) && w.Close();
                if (!written)
                    continue;
                bytes.insert(bytes.begin(), uint8_t(eTextureFile));
                out.push_back(std::move(bytes));
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    EnsureDevice();
    if (size < 1)
        return 0;
    MetaStream s;
    if (!s.OpenOwnedFile(ResourceFile(data + 1, size - 1), MetaStream::eMetaStream_Read))
        return 0;
    if (data[0] % kResourceInputs == eTextureFile)
        ReadTexture(s);
    else
        ReadResourceMesh(s);
    s.Close();
    return 0;
}

// The files the tool writes from the texts above.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    EnsureDevice();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("cv_fuzz_seeds_" + std::to_string(reinterpret_cast<uintptr_t>(&out)));
    std::filesystem::create_directories(folder);
    const struct {
        ResourceInput mKind;
        const char* mpText;
        const char* mpName;
        int (*mpMake)(const std::string&, const std::string&, PackToolOutput&);
    } seeds[] = {
        {eTextureFile, kTextureText, "seed.d3dtx", MakeTextureFile},
        {eMeshFile, kMeshText, "seed.d3dmesh", MakeMeshFile},
    };
    for (const auto& seed : seeds) {
        const std::string source = (folder / (std::string(seed.mpName) + ".txt")).string();
        const std::string target = (folder / seed.mpName).string();
        std::ofstream(source, std::ios::binary) << seed.mpText;
        PackToolOutput output;
        if (seed.mpMake(source, target, output) != ePackTool_Done)
            continue;
        std::ifstream in(target, std::ios::binary);
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        bytes.insert(bytes.begin(), uint8_t(seed.mKind));
        out.push_back(std::move(bytes));
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    AddPaddedRowTextureSeeds(out);
}

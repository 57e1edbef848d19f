// Fuzz target: the image a save file carries in its trailer (an offset and a magic as its last 8 bytes,
// a texture stream at the offset), read from a save of any bytes on a recording device.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/ByteOrder.h"
#include "foundation/Color.h"
#include "foundation/String.h"
#include "fuzz/support/FuzzScratchFolder.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/SaveGame.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "tools/ToolRenderDevice.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The save every input is, and the texture its image is read into.
constexpr const char* kImageSaveName = "fuzz";
constexpr const char* kImageSaveFile = "fuzz.save";
constexpr const char* kImageTextureName = "fuzz.d3dtx";
constexpr size_t kImageTrailerBytes = 8;
// The densest stored texels take half a byte each (4 bits a texel in the block formats).
constexpr uint64_t kMostTexelsPerByte = 2;

// One device and one save folder for the whole run, kept to the end (reachable, not leaked).
struct SaveImageWorld {
    ToolRenderDevice mDevice;
    FuzzScratchFolder mScratch{"cvfuzz-saveimage"};
    const std::string mFolder = mScratch.Path() + "/save/";
    SaveImageWorld() { fs::create_directories(mFolder); }
};

SaveImageWorld& ImageWorld() {
    static SaveImageWorld* const sWorld = new SaveImageWorld;
    return *sWorld;
}

// The texture each load registers is non-purgeable: taken out again so that every input starts alike.
void ForgetImageTexture() {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    HandleObjectInfo* const record = cache ? cache->FindObject(String(kImageTextureName)) : nullptr;
    if (record && record->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
        record->SetNonPurgeable(false);
        cache->RemoveObject(record);
    }
}

std::string ImageTrailer(uint32_t offset) {
    uint8_t trailer[kImageTrailerBytes];
    StoreLE32(trailer, offset);
    StoreLE32(trailer + 4, SaveGame::kImageTrailerMagic);
    return std::string(reinterpret_cast<const char*>(trailer), sizeof trailer);
}

} // namespace

// Whatever the bytes, the load ends cleanly; an image it gives back is the save's own texture, and its
// device texture holds no more texels than the file could store.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    SaveImageWorld& world = ImageWorld();
    if (!world.mDevice.IsReady())
        FuzzFail("no device to read the image on");
    std::ofstream(world.mFolder + kImageSaveFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        FileSysBase files(FileSysBase::WorkerMode::Manual);
        DirectoryWin32 folder(String(world.mFolder.c_str()), true);
        files.AddDirectory(&folder, false);
        const Handle<C3Texture> image = SaveGame::LoadImage(String(kImageSaveName));
        if (const C3Texture* const texture = image.GetObject()) {
            if (image.GetObjectName() != String(kImageTextureName))
                FuzzFail("the image came back under another name");
            // A texture without regions is a header alone (its sizes are only numbers): only a device
            // texture, made from the regions, has to fit in the bytes.
            if (texture->GetD3DTexture() &&
                uint64_t(texture->mWidth) * texture->mHeight > kMostTexelsPerByte * size)
                FuzzFail("the image holds more texels than the save held bytes");
        }
        ForgetImageTexture();
        files.RemoveDirectory(&folder);
    }
    return 0;
}

// A save-like prefix with a small image after it, an image at the very start, and a trailer that points
// at the trailer itself.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    ImageWorld();
    C3Texture picture;
    if (!picture.FillSolidColor(Color(0.0f, 1.0f, 0.0f, 1.0f)))
        FuzzFail("the seed image cannot be made");
    std::vector<uint8_t> stream;
    {
        MetaStream writer;
        writer.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("image", &stream),
                             MetaStream::eMetaStream_Write);
        PerformMetaSerialize(writer, &picture, GetMetaClassDescription<C3Texture>());
        if (!writer.Close())
            FuzzFail("the writer cannot make the seed image");
    }
    const std::string image(stream.begin(), stream.end());
    const std::string prefix = "save record bytes before the image";
    for (const std::string& file : {prefix + image + ImageTrailer(uint32_t(prefix.size())),
                                    image + ImageTrailer(0), prefix + ImageTrailer(uint32_t(prefix.size()))})
        out.emplace_back(file.begin(), file.end());
}

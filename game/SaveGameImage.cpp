// The save image: the placeholder texture a save would show, and the image a save file may carry in its
// trailer (a texture stream inside the file, its offset and kImageTrailerMagic as the last 8 bytes).
#include "game/SaveGame.h"

#include <memory>

#include "app/platform/Platform.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/ByteOrder.h"
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "game/SaveGameFile.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFileInterface.h"
#include "object/ObjCacheManager.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"

namespace {

const char* const kTextureExtension = "d3dtx";
// The trailer: a 32-bit offset, then the 32-bit magic.
constexpr int32_t kTrailerBytes = 8;

// The cache's texture of that name, registered empty and non-purgeable when missing; empty without a cache.
Handle<C3Texture> TextureOfName(const String& name) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return Handle<C3Texture>();
    if (!cache->ExistObject(name)) {
        MetaClassDescription* const type = GetMetaClassDescription<C3Texture>();
        void* const texture = type->New();
        if (!texture)
            return Handle<C3Texture>();
        HandleObjectInfo* const record = cache->AddObject(name, texture, type);
        if (!record->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
            type->Delete(texture);
            return Handle<C3Texture>();
        }
        record->SetNonPurgeable(true);
    }
    return Handle<C3Texture>(name);
}

// The cache names (lower case) of the textures that save images were read into: only these are reset
// and read over again; the cache holds each for the rest of the run.
Set<String>& SaveImageNames() {
    static Set<String> names;
    return names;
}

// The save's image texture: the one an earlier read registered, else a new one. A texture of that name
// that is the game's own (in the cache, or a file the game can load) is not one to read a save image
// over: a save named like it shows no image rather than replace the texture while the game uses it.
Handle<C3Texture> SaveImageTexture(const String& name) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    FileSysBase* const fs = FileSysBase::Get();
    if (!cache || !fs)
        return Handle<C3Texture>();
    const String key = name.LowerCopy();
    const bool registered = cache->ExistObject(name);
    if (SaveImageNames().count(key) != 0) {
        if (registered)
            return Handle<C3Texture>(name);
        SaveImageNames().erase(key);
    }
    if (registered || fs->ExistFile(name)) {
        ConsoleLine(eConsoleNotice, kSaveGameChannel)
            << "The save image " << name << " would replace the game's texture of that name: not read";
        return Handle<C3Texture>();
    }
    const Handle<C3Texture> handle = TextureOfName(name);
    if (handle.GetObject())
        SaveImageNames().insert(key);
    return handle;
}

// The offset of the image stream when the file, no larger than a save may be, ends with a trailer whose
// offset lies inside the file before it; -1 otherwise.
int64_t ImageOffset(FileInterface& file) {
    const int32_t size = file.GetSize();
    uint8_t trailer[kTrailerBytes];
    if (size < kTrailerBytes || uint64_t(size) > save_file::kMaxFileBytes ||
        file.Seek(size - kTrailerBytes, eSeekBegin) < 0 ||
        file.Read(trailer, kTrailerBytes) != kTrailerBytes ||
        LoadLE32(trailer + 4) != SaveGame::kImageTrailerMagic)
        return -1;
    const uint32_t offset = LoadLE32(trailer);
    return offset < uint32_t(size - kTrailerBytes) ? int64_t(offset) : -1;
}

Handle<C3Texture> ReadImage(const String& saveName, const Handle<C3Texture>& handle) {
    FileSysBase* const fs = FileSysBase::Get();
    C3Texture* const texture = handle.GetObject();
    String path = saveName;
    if (!fs || !texture || !fs->ResolvePath(path))
        return Handle<C3Texture>();
    FileInterface* const file = fs->OpenFile(saveName, eFileRead, FileSysBase::eSource_Any);
    if (!file)
        return Handle<C3Texture>();
    const int64_t offset = ImageOffset(*file);
    if (offset < 0) {
        fs->CloseFile(file);
        return Handle<C3Texture>();
    }
    texture->Reset();
    MetaStream stream;
    // An image inside a save inflates to no more than a save may hold.
    stream.SetMaxBodyBytes(save_file::kMaxFileBytes);
    if (!stream.OpenOwnedFile(std::make_unique<MetaStreamFileInterface>(file, true),
                              MetaStream::eMetaStream_Read, uint64_t(offset)))
        return Handle<C3Texture>();
    const bool read = PerformMetaSerialize(stream, texture, GetMetaClassDescription<C3Texture>());
    stream.Close();
    return read ? handle : Handle<C3Texture>();
}

} // namespace

void SaveGame::CacheImage() {
    const Handle<C3Texture> handle = TextureOfName(String(kImageName));
    if (C3Texture* const texture = handle.GetObject()) {
        handle.GetHandleObjectInfo()->SetNonPurgeable(true);
        texture->FillSolidColor(Color(1.0f, 0.0f, 1.0f, 1.0f));
    }
}

Handle<C3Texture> SaveGame::LoadImage(const String& name) {
    String textureName = pathname::FileName(name.View());
    textureName.SetExtension(kTextureExtension);
    const Handle<C3Texture> handle = SaveImageTexture(textureName);
    const StorageAccessScope bracket;
    return ReadImage(SaveGameFileName(name), handle);
}

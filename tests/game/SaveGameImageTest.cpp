// The save image on the renderer tests' recording device: the placeholder texture is one texel of
// magenta, and a save file's trailer gives its image back; files without one, or whose trailer points
// outside them, give none.
#include "app/window/GameWindow_Native.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/ByteOrder.h"
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "game/SaveGame.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "render/C3Texture.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "script/ScriptManager.h"
#include "tests/render/CraftedTexture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

class SaveImageTest : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        mTemp.WriteFile("save/.keep", "");
        mpSave = new DirectoryWin32(String(mTemp.Path() + "/save"), true);
        mFs.AddDirectory(mpSave, false);
        mFs.SetLocation(FileSysBase::eLocation_Save, mpSave);
        // The game's script, which a save records.
        mTemp.WriteFile("pack/game.lua", "");
        mpPack = new DirectoryWin32(String(mTemp.Path() + "/pack"), true);
        mFs.AddDirectory(mpPack, false);
        ScriptManager::SetCurrentScriptName(String("game.lua"));
    }
    void TearDown() override {
        // The textures go before the device does.
        ObjCacheManager::Get()->UnloadObjectsOfType(GetMetaClassDescription<C3Texture>());
        for (const char* name : {SaveGame::kImageName, "slot.d3dtx", "slot1.d3dtx", "slot2.d3dtx",
                                 "slot3.d3dtx", "slot4.d3dtx", "logo.d3dtx", "banner.d3dtx"})
            if (HandleObjectInfo* const record = ObjCacheManager::Get()->FindObject(String(name));
                record->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
                record->SetNonPurgeable(false);
                ObjCacheManager::Get()->RemoveObject(record);
            }
        RenderDeviceTest::TearDown();
        ScriptManager::SetCurrentScriptName(String());
        delete mpSave;
        delete mpPack;
    }

    static uint32_t FirstTexel(C3Texture& texture) {
        const void* const data = texture.Lock({eSurface_Unknown, 0, true, false});
        const uint32_t texel = data ? LoadLE32(static_cast<const uint8_t*>(data)) : 0;
        texture.Unlock();
        return texel;
    }

    TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mpSave = nullptr;
    DirectoryWin32* mpPack = nullptr;
};

// One texel of the colour as a texture stream.
std::string ImageStream(const Color& color) {
    C3Texture picture;
    picture.FillSolidColor(color);
    std::vector<uint8_t> stream;
    MetaStream writer;
    writer.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("image", &stream),
                         MetaStream::eMetaStream_Write);
    PerformMetaSerialize(writer, &picture, GetMetaClassDescription<C3Texture>());
    writer.Close();
    return std::string(stream.begin(), stream.end());
}

std::string TrailerOf(uint32_t offset) {
    uint8_t trailer[8];
    StoreLE32(trailer, offset);
    StoreLE32(trailer + 4, SaveGame::kImageTrailerMagic);
    return std::string(reinterpret_cast<const char*>(trailer), sizeof trailer);
}

} // namespace

// The placeholder is registered once, kept from the unload passes, and is one opaque magenta texel.
TEST_F(SaveImageTest, PlaceholderIsOneMagentaTexel) {
    SaveGame::CacheImage();
    SaveGame::CacheImage();
    const Handle<C3Texture> image{String(SaveGame::kImageName)};
    ASSERT_NE(image.GetObject(), nullptr);
    EXPECT_TRUE(image.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    EXPECT_EQ(image.GetObject()->mWidth, 1);
    EXPECT_EQ(image.GetObject()->mHeight, 1);
    EXPECT_EQ(FirstTexel(*image.GetObject()), 0xFFFF00FFu);
}

// A save with a texture stream appended and the trailer after it gives that texture back under the save's
// name; the file as Save writes it, a trailer whose offset lies past the texture's end of file, and a
// missing file give nothing.
TEST_F(SaveImageTest, ImageFromTheTrailer) {
    ASSERT_TRUE(SaveGame::Save(String("slot")));
    const std::string save = mTemp.ReadFile("save/slot.save");
    EXPECT_EQ(SaveGame::LoadImage(String("slot")).GetObject(), nullptr) << "Save appends no image";

    C3Texture picture;
    ASSERT_TRUE(picture.FillSolidColor(Color(0.0f, 1.0f, 0.0f, 1.0f)));
    std::vector<uint8_t> stream;
    MetaStream writer;
    writer.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("image", &stream),
                         MetaStream::eMetaStream_Write);
    ASSERT_TRUE(PerformMetaSerialize(writer, &picture, GetMetaClassDescription<C3Texture>()));
    ASSERT_TRUE(writer.Close());
    const std::string image(stream.begin(), stream.end());

    struct Case {
        const char* what;
        std::string file;
        bool found;
    };
    const Case cases[] = {
        {"image and trailer", save + image + TrailerOf(uint32_t(save.size())), true},
        {"offset past the end", save + image + TrailerOf(uint32_t(save.size() + image.size() + 100)), false},
        {"offset at the trailer", save + image + TrailerOf(uint32_t(save.size() + image.size())), false},
        {"no magic", save + image + TrailerOf(uint32_t(save.size())).substr(0, 4) + "SAVE", false},
        {"image cut short", save + image.substr(0, image.size() / 2) + TrailerOf(uint32_t(save.size())),
         false},
        {"offset at the save, no image", save + TrailerOf(0), false},
        {"shorter than a trailer", "EVAS", false},
    };
    for (const Case& c : cases) {
        mTemp.WriteFile("save/slot.save", c.file);
        const Handle<C3Texture> loaded = SaveGame::LoadImage(String("C:\\elsewhere\\slot.dat"));
        ASSERT_EQ(loaded.GetObject() != nullptr, c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(loaded.GetObjectName(), String("slot.d3dtx")) << c.what;
            EXPECT_EQ(FirstTexel(*loaded.GetObject()), 0xFF00FF00u) << c.what;
        }
    }
    EXPECT_EQ(SaveGame::LoadImage(String("missing")).GetObject(), nullptr);
}

// A save named like a texture of the game's own, cached or only among its files, gives no image and
// leaves that texture as it is; the save's own image texture is read again by a later call.
TEST_F(SaveImageTest, GameTextureOfTheSaveNameKept) {
    const std::string red = ImageStream(Color(1.0f, 0.0f, 0.0f, 1.0f));
    const std::string green = ImageStream(Color(0.0f, 1.0f, 0.0f, 1.0f));
    const std::string blue = ImageStream(Color(0.0f, 0.0f, 1.0f, 1.0f));
    // The game's cached texture "logo.d3dtx" (green), and its file "banner.d3dtx" (blue) not yet loaded.
    C3Texture* const logo = new C3Texture;
    ASSERT_TRUE(logo->FillSolidColor(Color(0.0f, 1.0f, 0.0f, 1.0f)));
    ObjCacheManager::Get()->AddObject(String("logo.d3dtx"), logo, GetMetaClassDescription<C3Texture>());
    const Handle<C3Texture> logoHandle{String("logo.d3dtx")};
    ASSERT_EQ(logoHandle.GetObject(), logo);
    mTemp.WriteFile("pack/banner.d3dtx", blue);
    for (const char* name : {"logo", "banner"})
        mTemp.WriteFile(std::string("save/") + name + ".save", red + TrailerOf(0));

    EXPECT_EQ(SaveGame::LoadImage(String("logo")).GetObject(), nullptr);
    EXPECT_EQ(logoHandle.GetObject(), logo);
    EXPECT_EQ(FirstTexel(*logo), 0xFF00FF00u);
    EXPECT_EQ(SaveGame::LoadImage(String("C:\\other\\Banner.dat")).GetObject(), nullptr);
    const Handle<C3Texture> banner{String("banner.d3dtx")};
    ASSERT_NE(banner.GetObject(), nullptr);
    EXPECT_EQ(FirstTexel(*banner.GetObject()), 0xFF0000FFu);

    mTemp.WriteFile("save/slot.save", red + TrailerOf(0));
    const Handle<C3Texture> first = SaveGame::LoadImage(String("slot"));
    ASSERT_NE(first.GetObject(), nullptr);
    EXPECT_EQ(FirstTexel(*first.GetObject()), 0xFFFF0000u);
    mTemp.WriteFile("save/slot.save", green + TrailerOf(0));
    const Handle<C3Texture> second = SaveGame::LoadImage(String("slot"));
    EXPECT_EQ(second.GetObject(), first.GetObject());
    EXPECT_EQ(FirstTexel(*first.GetObject()), 0xFF00FF00u);
}

// An image stream at the very start of the file (offset 0) reads like one anywhere else. A texture that
// declares 8192 x 8192 but holds only its 1 x 1 level is refused wherever it lies, with one console
// error, and four saves of it (each kept as a non-purgeable texture of its own name) cost the engine
// under 100 MB.
TEST_F(SaveImageTest, ImageAtTheStartAndImagesLargerThanTheirBytes) {
    ASSERT_TRUE(SaveGame::Save(String("slot")));
    const std::string save = mTemp.ReadFile("save/slot.save");
    const std::vector<uint8_t> smallBytes = CraftedTextureStream(1, 1, 0, 0xFF00FF00u);
    const std::vector<uint8_t> hugeBytes = CraftedTextureStream(8192, 14, 13, 0xFF00FF00u);
    const std::string small(smallBytes.begin(), smallBytes.end());
    const std::string huge(hugeBytes.begin(), hugeBytes.end());
    struct Case {
        const char* what;
        const char* name;
        std::string file;
        bool found;
    };
    const Case cases[] = {
        {"image at offset 0", "slot", small + TrailerOf(0), true},
        {"image after the save", "slot", save + small + TrailerOf(uint32_t(save.size())), true},
        {"8192 square at offset 0", "slot1", huge + TrailerOf(0), false},
        {"8192 square after the save", "slot2", save + huge + TrailerOf(uint32_t(save.size())), false},
        {"8192 square at offset 0, again", "slot3", huge + TrailerOf(0), false},
        {"8192 square after the save, again", "slot4", save + huge + TrailerOf(uint32_t(save.size())), false},
    };
    const bool measured = ResetPeakResident();
    const uint64_t start = ResidentBytes("VmRSS:");
    for (const Case& c : cases) {
        mTemp.WriteFile(std::string("save/") + c.name + ".save", c.file);
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        const Handle<C3Texture> loaded = SaveGame::LoadImage(String(c.name));
        ASSERT_EQ(loaded.GetObject() != nullptr, c.found) << c.what;
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), c.found ? 0u : 1u) << c.what;
        if (c.found) {
            EXPECT_EQ(FirstTexel(*loaded.GetObject()), 0xFF00FF00u) << c.what;
        }
    }
    if (measured) {
        EXPECT_LT(ResidentBytes() - start, 100ull << 20) << "peak growth across the table";
    }
}

} // namespace cvtest

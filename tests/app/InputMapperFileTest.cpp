// ".imap" files through the object cache: a mapper written and loaded back, and damaged files (cut
// short, a forged mapping count, foreign bytes) refused cleanly.
#include "app/input/InputMapper.h"
#include "filesys/DirectoryWin32.h"
#include "object/Handle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"
#include "tests/app/InputTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace cvtest {
namespace {

// A code no other field of the test file holds, to find the mappings in the plain bytes.
constexpr InputCode kMarkedCode = 0x00012345;

class InputMapperFileTest : public InputTest {
protected:
    void TearDown() override {
        mCache.Shutdown();
        if (mpDamaged) {
            mpFs->RemoveDirectory(mpDamaged);
            delete mpDamaged;
        }
        InputTest::TearDown();
    }

    // Writes a mapper of three mappings into the pack folder; plain (not enciphered) when asked, so
    // that tests can find its fields.
    static bool WriteMapper(const char* name, bool plain) {
        InputMapper mapper;
        mapper.mName = name;
        mapper.AddEvent(kMarkedCode, eInputBegin, "OnMarked");
        mapper.AddEvent(kInputMouseLeftButton, eInputEnd, "OnClick", 2);
        mapper.AddEvent(0x20, eInputBegin, "Jump<AGENT>");
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Write))
            return false;
        stream.SetWriteEnciphered(!plain);
        return PerformMetaSerialize(stream, &mapper, GetMetaClassDescription<InputMapper>()) &&
               stream.Close();
    }
    std::string ReadPackFile(const char* name) const {
        std::ifstream in(mTemp.Path() + "/pack/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The damaged files go into a folder of their own, mounted once they are all written.
    void WriteDamaged(const std::string& name, const std::string& bytes) {
        mTemp.WriteFile("damaged/" + name, bytes);
    }
    void MountDamaged() {
        mpDamaged = new DirectoryWin32(String(mTemp.Path() + "/damaged"), true);
        mpFs->AddDirectory(mpDamaged, true);
    }

    ObjCacheManager mCache;
    DirectoryWin32* mpDamaged = nullptr;
};

TEST_F(InputMapperFileTest, RoundTrip) {
    ASSERT_TRUE(WriteMapper("good.imap", false));
    const Handle<InputMapper> handle(String("good.imap"));
    const InputMapper* const mapper = handle.GetObject();
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(mapper->mName, "good.imap");
    EXPECT_EQ(mapper->GetCacheRecord(), handle.GetHandleObjectInfo());
    EXPECT_FALSE(mapper->IsActive());
    ASSERT_EQ(mapper->GetEventCount(), 3);
    EXPECT_EQ(mapper->GetEvent(0).mInputCode, kMarkedCode);
    EXPECT_EQ(mapper->GetEvent(0).mScriptFunction, "OnMarked");
    EXPECT_EQ(mapper->GetEvent(1).mEvent, eInputEnd);
    EXPECT_EQ(mapper->GetEvent(1).mControllerIndexOverride, 2);
    EXPECT_EQ(mapper->GetEvent(2).mScriptFunction, "Jump<AGENT>");
    EXPECT_EQ(mapper->GetEvent(2).mControllerIndexOverride, InputMapper::kNoControllerOverride);
    EXPECT_EQ(mapper->GetEvent(2).mScriptRef, 0);
}

// Where the mapping count (3) of a plain written mapper sits: just before the first mapping's code.
size_t MappingCountOffset(const std::string& plain) {
    char marked[4];
    std::memcpy(marked, &kMarkedCode, sizeof marked);
    const size_t code = plain.find(std::string(marked, sizeof marked));
    return code == std::string::npos ? code : plain.rfind(std::string("\x03\x00\x00\x00", 4), code);
}

// Every way a file can be damaged gives no mapper, never a crash or a half-read one.
TEST_F(InputMapperFileTest, DamagedFiles) {
    ASSERT_TRUE(WriteMapper("sealed.imap", false));
    ASSERT_TRUE(WriteMapper("plain.imap", true));
    const std::string sealed = ReadPackFile("sealed.imap");
    const std::string plain = ReadPackFile("plain.imap");
    ASSERT_FALSE(sealed.empty());
    ASSERT_FALSE(plain.empty());

    std::vector<std::string> names;
    for (size_t length = 0; length < sealed.size(); ++length) {
        names.push_back("cut" + std::to_string(length) + ".imap");
        WriteDamaged(names.back(), sealed.substr(0, length));
    }
    for (size_t length = 0; length < plain.size(); ++length) {
        names.push_back("plaincut" + std::to_string(length) + ".imap");
        WriteDamaged(names.back(), plain.substr(0, length));
    }
    // A mapping count far past the file's end.
    const size_t count = MappingCountOffset(plain);
    ASSERT_NE(count, std::string::npos);
    for (const uint32_t forged : {0x7FFFFFFFu, 4u, 0x10000u}) {
        std::string bytes = plain;
        std::memcpy(&bytes[count], &forged, sizeof forged);
        names.push_back("count" + std::to_string(forged) + ".imap");
        WriteDamaged(names.back(), bytes);
    }
    names.push_back("foreign.imap");
    WriteDamaged(names.back(), std::string(64, '\xA5'));
    MountDamaged();

    for (const std::string& name : names) {
        const Handle<InputMapper> handle{String(name.c_str())};
        EXPECT_EQ(handle.GetObject(), nullptr) << name;
    }
}

// A negative mapping count is how stored files may say "empty": the mapper loads with no mappings.
TEST_F(InputMapperFileTest, NegativeCountLoadsEmpty) {
    ASSERT_TRUE(WriteMapper("plain.imap", true));
    std::string bytes = ReadPackFile("plain.imap");
    const size_t count = MappingCountOffset(bytes);
    ASSERT_NE(count, std::string::npos);
    bytes.replace(count, 4, std::string(4, '\xFF'));
    WriteDamaged("negative.imap", bytes);
    MountDamaged();
    const Handle<InputMapper> handle{String("negative.imap")};
    ASSERT_NE(handle.GetObject(), nullptr);
    EXPECT_EQ(handle.GetObject()->GetEventCount(), 0);
}

} // namespace
} // namespace cvtest

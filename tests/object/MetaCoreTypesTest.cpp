// The small described types (DebugString, Flags, ToolProps, EnumBase), Symbol's text slot, scratch
// buffers behind string reads and compression, and the load heartbeat of the default serialiser.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "foundation/CRC32.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "foundation/Symbol.h"
#include "foundation/DebugString.h"
#include "object/MetaDebugString.h"
#include "object/MetaClassTable.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/SerializedVersionInfo.h"
#include "tests/object/MetaOperationTestSupport.h"
#include "tests/object/DescribedTypes.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::RunOp;

namespace {

using Bytes = std::vector<uint8_t>;

// The body a plain stream holds after its class table.
Bytes WriteBody(const std::function<void(MetaStream&)>& write) {
    Bytes bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
    write(s);
    EXPECT_FALSE(s.HasError());
    EXPECT_TRUE(s.Close());
    uint32_t classes = 0;
    std::memcpy(&classes, bytes.data() + 4, 4);
    return Bytes(bytes.begin() + 8 + 12 * classes, bytes.end());
}

// A plain stream with an empty class table around `body`, read by `read` from a file that does or
// does not declare debug strings.
void ReadBody(const Bytes& body, bool debugStrings, const std::function<void(MetaStream&)>& read) {
    Bytes bytes = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
    bytes.insert(bytes.end(), body.begin(), body.end());
    MetaStreamMemoryFile file("body.bin", bytes);
    file.SetDebugStrings(debugStrings);
    MetaStream s;
    ASSERT_TRUE(s.OpenFromFile(&file, MetaStream::eMetaStream_Read));
    read(s);
}

Bytes Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

uint32_t Crc(uint32_t crc, const Bytes& b) {
    return CRC32(crc, b.data(), b.size());
}
uint32_t Crc(uint32_t crc, const char* text) {
    return CRC32(crc, text, std::strlen(text));
}

// An enumeration holder as the engine describes them: "mVal" and the empty base at the same place.
struct TestEnum : EnumBase {
    int32_t mVal = 0;
};

struct Holder {
    Flags mFlags;
    ToolProps mToolProps;
    TestEnum mMode;
};

} // namespace

template <> struct MetaTypeTable<TestEnum> {
    static constexpr const char* kName = "class TestEnum";
    static constexpr uint32_t kFlags = eMetaFlag_EnumWrapper | eMetaFlag_EnumKind;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&TestEnum::mVal>("mVal").Enum(),
        MetaBaseClass<TestEnum, EnumBase>("Baseclass_EnumBase"),
    };
};

template <> struct MetaTypeTable<Holder> {
    static constexpr const char* kName = "class Holder";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Holder::mFlags>("mFlags"),
        MetaMember<&Holder::mToolProps>("mToolProps"),
        MetaMember<&Holder::mMode>("mMode"),
    };
};

class MetaCoreTypes : public ::testing::Test {
protected:
    void SetUp() override {
        RecordMainThread();
        FastTempBuffer::Unlock();
        RegisterMetaClassDescriptions();
    }
    void TearDown() override { SetMetaLoadHeartbeat(nullptr); }
};

// Whatever a debug string holds, it is written empty; a reader skips the text a file carries (only
// when the file declares debug strings) and keeps its own.
TEST_F(MetaCoreTypes, DebugStringSerialise) {
    MetaClassDescription* d = GetMetaClassDescription<DebugString>();
    const Bytes written = WriteBody([&](MetaStream& s) {
        DebugString text("not stored");
        EXPECT_EQ(RunOp(d, eMetaOp_Serialize, &text, &s), 1);
    });
    EXPECT_EQ(written, Le32(0));

    struct Case {
        Bytes body;
        bool debugStrings;
    };
    const Case cases[] = {
        {Concat({Le32(3), {'a', 'b', 'c'}, Le32(77)}), true},
        {Concat({Le32(0), Le32(77)}), true},
        {Le32(77), false},
    };
    for (const Case& c : cases) {
        ReadBody(c.body, c.debugStrings, [&](MetaStream& s) {
            DebugString text("mine");
            EXPECT_EQ(RunOp(d, eMetaOp_Serialize, &text, &s), 1);
            EXPECT_EQ(text, "mine");
            int32_t after = 0;
            s.Serialize(after);
            EXPECT_EQ(after, 77) << c.body.size();
            EXPECT_FALSE(s.HasError());
        });
    }
    // A text longer than the stream fails it.
    ReadBody(Concat({Le32(50), {'x'}}), true, [&](MetaStream& s) {
        DebugString text;
        EXPECT_EQ(RunOp(d, eMetaOp_Serialize, &text, &s), 0);
        EXPECT_TRUE(s.HasError());
    });
}

// Conversion, state check and the text operations; the object functions use the global heap.
TEST_F(MetaCoreTypes, DebugStringOperations) {
    MetaClassDescription* d = GetMetaClassDescription<DebugString>();
    auto* made = static_cast<DebugString*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->empty());

    String source = "from a String";
    MetaConvertFrom fromString{&source, GetMetaClassDescription<String>()};
    EXPECT_EQ(RunOp(d, eMetaOp_ConvertFrom, made, &fromString), 1);
    EXPECT_EQ(*made, "from a String");
    int32_t number = 5;
    MetaConvertFrom fromInt{&number, GetMetaClassDescription<int32_t>()};
    EXPECT_EQ(RunOp(d, eMetaOp_ConvertFrom, made, &fromInt), 0);
    EXPECT_EQ(*made, "from a String");

    MetaCheckState check{0x1234u, false};
    EXPECT_EQ(RunOp(d, eMetaOp_CheckState, made, &check), 1);
    EXPECT_EQ(check.mChecksum, Crc(0x1234u, "from a String"));

    String text = "parsed";
    EXPECT_EQ(RunOp(d, eMetaOp_FromString, made, &text), 1);
    EXPECT_EQ(*made, "parsed");
    String out;
    EXPECT_EQ(RunOp(d, eMetaOp_ToString, made, &out), 1);
    EXPECT_EQ(out, "parsed");

    DebugString copy;
    d->Destroy(&copy);
    d->CopyConstruct(&copy, made);
    EXPECT_EQ(copy, "parsed");
    d->Delete(made);
}

// A Symbol is its 8 bytes and an empty text; a reader passes over whatever text a file holds there.
TEST_F(MetaCoreTypes, SymbolCarriesDebugString) {
    MetaClassDescription* d = GetMetaClassDescription<Symbol>();
    const Bytes written = WriteBody([&](MetaStream& s) {
        Symbol sy(0x0123456789ABCDEFull);
        EXPECT_EQ(RunOp(d, eMetaOp_Serialize, &sy, &s), 1);
    });
    EXPECT_EQ(written, (Bytes{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0, 0, 0, 0}));

    const Bytes value = {8, 7, 6, 5, 4, 3, 2, 1};
    ReadBody(Concat({value, Le32(4), {'t', 'e', 'x', 't'}, Le32(9)}), true, [&](MetaStream& s) {
        Symbol sy;
        EXPECT_EQ(RunOp(d, eMetaOp_Serialize, &sy, &s), 1);
        EXPECT_EQ(sy.GetCRC(), 0x0102030405060708ull);
        int32_t after = 0;
        s.Serialize(after);
        EXPECT_EQ(after, 9);
        EXPECT_FALSE(s.HasError());
    });
}

// Flags: an unblocked int word; only an int converts into it, and int takes it back.
TEST_F(MetaCoreTypes, FlagsWord) {
    MetaClassDescription* d = GetMetaClassDescription<Flags>();
    EXPECT_TRUE(d->mFlags & eMetaFlag_NoBlock);
    const uint32_t intCrc = GetMetaClassDescription<int32_t>()->GetVersionInfo()->mVersionCrc;
    EXPECT_EQ(d->GetVersionInfo()->mVersionCrc, Crc(Crc(Crc(0, Le32(0)), "mFlags"), Le32(intCrc)));

    Flags f;
    int32_t source = -2;
    MetaConvertFrom fromInt{&source, GetMetaClassDescription<int32_t>()};
    EXPECT_EQ(RunOp(d, eMetaOp_ConvertFrom, &f, &fromInt), 1);
    EXPECT_EQ(f.mFlags, 0xFFFFFFFEu);
    float other = 1.0f;
    MetaConvertFrom fromFloat{&other, GetMetaClassDescription<float>()};
    EXPECT_EQ(RunOp(d, eMetaOp_ConvertFrom, &f, &fromFloat), 0);
    EXPECT_EQ(f.mFlags, 0xFFFFFFFEu);
    EXPECT_EQ(RunOp(d, 4, &f, nullptr), 1);

    int32_t back = 0;
    f.mFlags = 0x80000001u;
    MetaConvertFrom fromFlags{&f, d};
    EXPECT_EQ(RunOp(GetMetaClassDescription<int32_t>(), eMetaOp_ConvertFrom, &back, &fromFlags), 1);
    EXPECT_EQ(uint32_t(back), 0x80000001u);
}

// Tool properties are never written; a stream that carries a property set after a true flag is read
// past it, and one whose set is damaged fails.
TEST_F(MetaCoreTypes, ToolPropsSerialise) {
    MetaClassDescription* d = GetMetaClassDescription<ToolProps>();
    const Bytes written = WriteBody([&](MetaStream& s) {
        ToolProps t;
        t.mbHasProps = true;
        EXPECT_EQ(RunOp(d, eMetaOp_Serialize, &t, &s), 1);
    });
    EXPECT_EQ(written, Bytes{'0'});
    const Bytes set = WriteBody([&](MetaStream& s) {
        PropertySet props;
        props.SetKeyValue(Symbol("Left Behind"), int32_t(7));
        EXPECT_EQ(RunOp(GetMetaClassDescription<PropertySet>(), eMetaOp_Serialize, &props, &s), 1);
    });

    struct Case {
        Bytes body;
        bool ok;
        bool value;
    };
    const Case cases[] = {
        {Concat({{'0'}, Le32(41)}), true, false},
        {Concat({{0, 0, 0, 0}, Le32(41)}), true, false},
        {Concat({{'1'}, set, Le32(41)}), true, true},
        {Concat({{1, 0, 0, 0}, set, Le32(41)}), true, true},
        {Concat({{'1'}, Le32(0xAAAA), Le32(41)}), false, true},
    };
    for (const Case& c : cases) {
        ReadBody(c.body, true, [&](MetaStream& s) {
            ToolProps t;
            EXPECT_EQ(RunOp(d, eMetaOp_Serialize, &t, &s), c.ok ? 1 : 0);
            EXPECT_EQ(t.mbHasProps, c.value);
            if (c.ok) {
                int32_t after = 0;
                s.Serialize(after);
                EXPECT_EQ(after, 41);
            }
            EXPECT_EQ(s.HasError(), !c.ok);
        });
    }
    EXPECT_EQ(PropertySet::GetLoadBatchDepth(), 0);
}

// The enumeration base is never serialised: a holder stores only "mVal", and the base changes no
// checksum; the conversion default turns an enumeration into an int.
TEST_F(MetaCoreTypes, EnumerationsThroughTheirBase) {
    MetaClassDescription* e = GetMetaClassDescription<TestEnum>();
    const uint32_t intCrc = GetMetaClassDescription<int32_t>()->GetVersionInfo()->mVersionCrc;
    EXPECT_EQ(e->GetVersionInfo()->mVersionCrc, Crc(Crc(Crc(0, Le32(0xFFFFFFFFu)), "mVal"), Le32(intCrc)));
    EXPECT_EQ(e->GetVersionInfo()->mMembers.size(), 1u);

    TestEnum v;
    v.mVal = -3;
    const Bytes written = WriteBody([&](MetaStream& s) { EXPECT_TRUE(PerformMetaSerialize(s, &v, e)); });
    EXPECT_EQ(written, Le32(uint32_t(-3))); // an int member has no block

    int32_t out = 0;
    MetaConvertFrom fromEnum{&v, e};
    EXPECT_EQ(DefaultMetaOperation_ConvertFrom(&out, GetMetaClassDescription<int32_t>(), nullptr, &fromEnum),
              1);
    EXPECT_EQ(out, -3);
    int16_t narrow = 0;
    EXPECT_EQ(
        DefaultMetaOperation_ConvertFrom(&narrow, GetMetaClassDescription<int16_t>(), nullptr, &fromEnum), 0);
}

// A holder of all three comes back equal from every format (the tool flag always false).
TEST_F(MetaCoreTypes, HolderRoundTrips) {
    for (cvtest::Format f : cvtest::kAllFormats) {
        Holder in;
        in.mFlags.mFlags = 0xC0FFEE;
        in.mToolProps.mbHasProps = true;
        in.mMode.mVal = 12;
        Bytes bytes;
        {
            MetaStream w;
            ASSERT_TRUE(cvtest::OpenWrite(w, bytes, f));
            EXPECT_TRUE(PerformMetaSerialize(w, &in, GetMetaClassDescription<Holder>()));
            ASSERT_TRUE(w.Close());
        }
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes)) << cvtest::FormatName(f);
        Holder out;
        EXPECT_TRUE(PerformMetaSerialize(r, &out, GetMetaClassDescription<Holder>()))
            << cvtest::FormatName(f);
        EXPECT_EQ(out.mFlags.mFlags, 0xC0FFEEu);
        EXPECT_FALSE(out.mToolProps.mbHasProps);
        EXPECT_EQ(out.mMode.mVal, 12);
    }
}

// String reads and compressed streams borrow the scratch buffer only for the call: its top is where
// it was afterwards, and a locked or busy buffer makes them use the heap with the same result.
TEST_F(MetaCoreTypes, ScratchBufferBorrowedAndReturned) {
    const String shortText = "short text";
    const String longText(String::size_type(200000), 'q');
    for (bool locked : {false, true}) {
        for (cvtest::Format f : cvtest::kAllFormats) {
            Bytes bytes;
            {
                MetaStream w;
                ASSERT_TRUE(cvtest::OpenWrite(w, bytes, f));
                String a = shortText;
                String b = longText;
                w.SerializeString(a);
                w.SerializeString(b);
                if (locked)
                    FastTempBuffer::Lock();
                const int mark = FastTempBuffer::GetMark();
                ASSERT_TRUE(w.Close());
                EXPECT_EQ(FastTempBuffer::GetMark(), mark);
                FastTempBuffer::Unlock();
            }
            if (locked)
                FastTempBuffer::Lock();
            const int mark = FastTempBuffer::GetMark();
            {
                MetaStream r;
                ASSERT_TRUE(cvtest::OpenRead(r, bytes)) << cvtest::FormatName(f);
                String a;
                String b;
                r.SerializeString(a);
                r.SerializeString(b);
                EXPECT_FALSE(r.HasError());
                EXPECT_EQ(a, shortText);
                EXPECT_TRUE(b == longText) << cvtest::FormatName(f) << " locked " << locked;
            }
            EXPECT_EQ(FastTempBuffer::GetMark(), mark);
            FastTempBuffer::Unlock();
        }
    }
    // A text that stops at a zero byte ends there; an almost full scratch buffer sends it to the heap.
    const int fill = FastTempBuffer::GetFreeBytes() - 4;
    const int mark = FastTempBuffer::GetMark();
    ASSERT_NE(FastTempBuffer::Alloc(fill, 1), nullptr);
    ReadBody(Concat({Le32(5), {'a', 'b', 0, 'c', 'd'}}), true, [&](MetaStream& s) {
        String text;
        s.SerializeString(text);
        EXPECT_EQ(text, "ab");
        EXPECT_FALSE(s.HasError());
    });
    FastTempBuffer::Release(mark);
}

// The default serialiser calls the load heartbeat (with false) for every object it handles.
TEST_F(MetaCoreTypes, LoadHeartbeat) {
    static int calls;
    static bool anyTrue;
    calls = 0;
    anyTrue = false;
    SetMetaLoadHeartbeat([](bool flag) {
        ++calls;
        anyTrue = anyTrue || flag;
    });
    cvtest::Inner in;
    WriteBody([&](MetaStream& s) {
        EXPECT_TRUE(PerformMetaSerialize(s, &in, GetMetaClassDescription<cvtest::Inner>()));
    });
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(anyTrue);
}

// The default serialiser and version operation answer 2 for a type or a member marked not serialised:
// nothing is written, no class-table entry is made, the version record stays empty.
TEST_F(MetaCoreTypes, NotSerialisedAnswersTwo) {
    MetaMemberDescription skipped;
    skipped.mpName = "mSkipped";
    skipped.mFlags = eMemberFlag_NotSerialized;
    MetaMemberDescription plain;
    plain.mpName = "mPlain";
    struct Case {
        const char* what;
        MetaClassDescription* type;
        MetaMemberDescription* member;
        int result;
    };
    const Case cases[] = {
        {"type marked", GetMetaClassDescription<EnumBase>(), nullptr, 2},
        {"member marked", GetMetaClassDescription<cvtest::Inner>(), &skipped, 2},
        {"neither", GetMetaClassDescription<cvtest::Inner>(), &plain, 1},
    };
    for (const Case& c : cases) {
        cvtest::Inner storage; // large enough for either type
        Bytes bytes;
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
        EXPECT_EQ(DefaultMetaOperation_Serialize(&storage, c.type, c.member, &s), c.result) << c.what;
        EXPECT_EQ(s.GetClassTable().empty(), c.result == 2) << c.what;
        EXPECT_EQ(s.GetPosition() == 0, c.result == 2) << c.what;
        SerializedVersionInfo info;
        EXPECT_EQ(DefaultMetaOperation_GetVersionInfo(nullptr, c.type, c.member, &info), c.result) << c.what;
        EXPECT_EQ(info.mVersionCrc == 0 && info.mTypeSymbol == 0, c.result == 2) << c.what;
    }
}

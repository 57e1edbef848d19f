// Values of every registered type read from damaged streams: a new object of each type, as our writer
// stores it, reads back whole (a resource then takes its stream's file name, so it is not compared); cut
// short anywhere, its stream fails a whole read, which leaves the object read into as it was (it writes
// the same bytes as before).
#include <gtest/gtest.h>

#include <vector>

#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/typereg/ReadableEngineTypes.h"

namespace {

// A new object of the type written into a plain stream; empty when the writer refuses it.
std::vector<uint8_t> NewObjectStream(MetaClassDescription* type) {
    void* const object = type->New();
    std::vector<uint8_t> bytes;
    MetaStream s;
    const bool written =
        cvtest::OpenWrite(s, bytes, cvtest::Format::Plain) && PerformMetaSerialize(s, object, type);
    const bool closed = s.Close();
    type->Delete(object);
    return written && closed ? bytes : std::vector<uint8_t>();
}

// The object's stream as our writer stores it.
std::vector<uint8_t> Written(void* object, MetaClassDescription* type) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    if (cvtest::OpenWrite(s, bytes, cvtest::Format::Plain))
        PerformMetaSerialize(s, object, type);
    s.Close();
    return bytes;
}

struct TypedRead {
    bool mbRead = false;
    std::vector<uint8_t> mBefore; // the new object read into, written before the read
    std::vector<uint8_t> mAfter;  // the same object written again after it
};

TypedRead ReadWholeIntoNew(MetaClassDescription* type, std::vector<uint8_t> bytes) {
    void* const object = type->New();
    TypedRead result;
    // Written before the read too: a new object of some types (a date stamp) takes the clock's time, so
    // two new objects made a second apart differ.
    result.mBefore = Written(object, type);
    {
        MetaStream s;
        result.mbRead = cvtest::OpenRead(s, bytes) && PerformMetaReadWhole(s, object, type);
    }
    result.mAfter = Written(object, type);
    type->Delete(object);
    return result;
}

class RegisteredTypeDamagedStreams : public ::testing::Test {
protected:
    cvtest::CacheWorld mWorld;
};

} // namespace

// Every cut of every type's stream, down to nothing: the read fails and the object keeps its value.
TEST_F(RegisteredTypeDamagedStreams, CutShortAnywhere) {
    const std::vector<MetaClassDescription*> types = cvtest::ReadableEngineTypes();
    int checked = 0;
    for (MetaClassDescription* type : types) {
        const String name = type->GetTypeName();
        const std::vector<uint8_t> good = NewObjectStream(type);
        if (good.empty())
            continue;
        ++checked;
        const TypedRead whole = ReadWholeIntoNew(type, good);
        EXPECT_TRUE(whole.mbRead) << name;
        for (size_t size = 0; size < good.size(); ++size) {
            const TypedRead cut = ReadWholeIntoNew(
                type, std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size)));
            EXPECT_FALSE(cut.mbRead) << name << " cut to " << size << " of " << good.size();
            EXPECT_EQ(cut.mAfter, cut.mBefore) << name << " cut to " << size << " of " << good.size();
        }
    }
    // The start-up table alone lists some 145 types, most of them with members to stream.
    EXPECT_GT(checked, 150);
}

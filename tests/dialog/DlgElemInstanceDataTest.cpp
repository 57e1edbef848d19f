// The saved element state of sequence and parallel node instances: the records' and arrays' descriptions
// under the names stored state uses, the stored form of an array, a new element's null id, a property
// set holding such an array, and a damaged array read.
#include "dialog/DlgElemInstanceData.h"

#include "dialog/Dlg.h"
#include "object/MetaContainers.h"
#include "object/MetaMemberDescription.h"
#include "object/PropertySet.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace {

struct ElemDataWorld : cvtest::LangWorld {
    ElemDataWorld() { RegisterDlgDescriptions(); }
};

using SequenceData = DlgSequenceElemInstanceData;
using ParallelData = DlgParallelElemInstanceData;

// The described flags: whether an earlier test already resolved the member's type is no part of them.
uint32_t ElemMemberFlags(MetaClassDescription* desc, const char* name) {
    const MetaMemberDescription* m = desc->GetMemberDescription(name);
    return m ? m->mFlags & ~uint32_t(eMemberFlag_TypeResolved) : 0xFFFFFFFFu;
}

// Names, members in order and their flags; the arrays carry the generic array operations.
TEST(DlgElemInstanceData, Descriptions) {
    ElemDataWorld world;
    struct Case {
        MetaClassDescription* desc;
        const char* name;
        const char* members;
    };
    const Case cases[] = {
        {GetMetaClassDescription<SequenceData>(), "DlgNodeInstanceSequence::ElemInstanceData",
         "mElemID miCurNumUsesRemaining"},
        {GetMetaClassDescription<ParallelData>(), "DlgNodeInstanceParallel::ElemInstanceData", "mElemID"},
        {GetMetaClassDescription<DCArray<SequenceData>>(),
         "DCArray<DlgNodeInstanceSequence::ElemInstanceData>",
         "Baseclass_ContainerInterface mSize mCapacity"},
        {GetMetaClassDescription<DCArray<ParallelData>>(),
         "DCArray<DlgNodeInstanceParallel::ElemInstanceData>",
         "Baseclass_ContainerInterface mSize mCapacity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.desc->GetTypeName().c_str()), c.name);
        EXPECT_EQ(MetaClassDescription::FindByName(c.name), c.desc) << c.name;
        EXPECT_EQ(cvtest::MemberNames(c.desc), c.members) << c.name;
    }
    for (MetaClassDescription* record :
         {GetMetaClassDescription<SequenceData>(), GetMetaClassDescription<ParallelData>()}) {
        EXPECT_EQ(ElemMemberFlags(record, "mElemID"), 0u);
        EXPECT_EQ(record->mpVTable ? record->mpVTable->CastToConcrete : nullptr, nullptr);
    }
    EXPECT_EQ(ElemMemberFlags(GetMetaClassDescription<SequenceData>(), "miCurNumUsesRemaining"), 0u);
    for (MetaClassDescription* array : {GetMetaClassDescription<DCArray<SequenceData>>(),
                                        GetMetaClassDescription<DCArray<ParallelData>>()}) {
        EXPECT_EQ(ElemMemberFlags(array, "Baseclass_ContainerInterface") & 0x10u, 0x10u);
        for (const int op : {20, 15, 9, 10, 23})
            EXPECT_NE(array->GetOperation(op), nullptr) << array->GetTypeName().c_str() << " op " << op;
    }
}

// New, Construct and the array's add without a value all give the null id.
TEST(DlgElemInstanceData, NewElementsHaveTheNullId) {
    ElemDataWorld world;
    MetaClassDescription* const seq = GetMetaClassDescription<SequenceData>();
    auto* made = static_cast<SequenceData*>(seq->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mElemID.GetValue(), 0x988D0903F713877Bull);
    seq->Delete(made);
    alignas(SequenceData) unsigned char storage[sizeof(SequenceData)];
    seq->Construct(storage);
    EXPECT_TRUE(reinterpret_cast<SequenceData*>(storage)->mElemID.IsNull());
    seq->Destroy(storage);
    auto* parallel = static_cast<ParallelData*>(GetMetaClassDescription<ParallelData>()->New());
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(parallel->mElemID.GetValue(), 0x988D0903F713877Bull);
    GetMetaClassDescription<ParallelData>()->Delete(parallel);

    DCArray<SequenceData> seqs;
    seqs.AddElement(0, nullptr, nullptr, seq);
    ASSERT_EQ(seqs.GetSize(), 1);
    EXPECT_TRUE(seqs[0].mElemID.IsNull());
    seqs[0].mElemID = DlgObjID("e1");
    seqs.SetElement(0, nullptr, nullptr, seq);
    EXPECT_TRUE(seqs[0].mElemID.IsNull());
    DCArray<ParallelData> pars;
    pars.AddElement(0, nullptr, nullptr, GetMetaClassDescription<ParallelData>());
    ASSERT_EQ(pars.GetSize(), 1);
    EXPECT_TRUE(pars[0].mElemID.IsNull());
}

// Two elements: the count, then each element's id in a block (8 bytes of value, an empty debug text) and
// its uses unblocked; read back equal. The parallel array stores the ids only.
TEST(DlgElemInstanceData, ArrayStoredForm) {
    ElemDataWorld world;
    DCArray<SequenceData> seqs;
    seqs.PushBack({DlgObjID(Symbol::FromHalves(0x04030201, 0x08070605)), 3});
    seqs.PushBack({DlgObjID(), -1});
    const std::vector<uint8_t> expected = {
        2,  0, 0, 0,                                                 // count
        16, 0, 0, 0, 1,    2,    3,    4,    5,    6,    7,    8,    // block, id
        0,  0, 0, 0, 3,    0,    0,    0,                            // debug text, uses 3
        16, 0, 0, 0, 0x7B, 0x87, 0x13, 0xF7, 0x03, 0x09, 0x8D, 0x98, // the null id
        0,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,                         // uses -1
    };
    const std::vector<uint8_t> stream = cvtest::WriteDescribedChecked(seqs);
    EXPECT_EQ(cvtest::PlainBody(stream), expected);
    DCArray<SequenceData> back;
    ASSERT_TRUE(cvtest::ReadDescribed(stream, back));
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0].mElemID, seqs[0].mElemID);
    EXPECT_EQ(back[0].miCurNumUsesRemaining, 3);
    EXPECT_TRUE(back[1].mElemID.IsNull());
    EXPECT_EQ(back[1].miCurNumUsesRemaining, -1);

    DCArray<ParallelData> pars;
    pars.PushBack({DlgObjID(Symbol::FromHalves(9, 0))});
    const std::vector<uint8_t> parallelExpected = {1, 0, 0, 0, 16, 0, 0, 0, 9, 0,
                                                   0, 0, 0, 0, 0,  0, 0, 0, 0, 0};
    EXPECT_EQ(cvtest::PlainBody(cvtest::WriteDescribedChecked(pars)), parallelExpected);
}

// A property set holds the sequence array as a value and answers a pointer to it by that type only.
TEST(DlgElemInstanceData, PropertyValue) {
    ElemDataWorld world;
    PropertySet props;
    DCArray<SequenceData> seqs;
    seqs.PushBack({DlgObjID("e2"), 5});
    const Symbol key("elem data");
    ASSERT_TRUE(props.SetKeyValue(key, seqs));
    DCArray<SequenceData>* const held = props.GetKeyValuePtr<DCArray<SequenceData>>(key);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetSize(), 1);
    EXPECT_EQ((*held)[0].mElemID, DlgObjID("e2"));
    EXPECT_EQ((*held)[0].miCurNumUsesRemaining, 5);
    EXPECT_EQ(props.GetKeyValuePtr<DCArray<ParallelData>>(key), nullptr);
}

// A count past the bytes left, or a cut element, fails the read without taking the count's memory.
TEST(DlgElemInstanceData, DamagedArrayFails) {
    ElemDataWorld world;
    DCArray<SequenceData> seqs;
    seqs.PushBack({DlgObjID("e1"), 1});
    seqs.PushBack({DlgObjID("e2"), 2});
    const std::vector<uint8_t> whole = cvtest::WriteDescribedChecked(seqs);
    const size_t body = whole.size() - cvtest::PlainBody(whole).size();
    std::vector<uint8_t> countPast = whole;
    countPast[body] = 0xFF;
    countPast[body + 1] = 0xFF;
    countPast[body + 2] = 0xFF;
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 6);
    for (const std::vector<uint8_t>& bytes : {countPast, cut}) {
        DCArray<SequenceData> read;
        EXPECT_FALSE(cvtest::ReadDescribed(bytes, read));
        EXPECT_LE(read.GetCapacity(), 2);
    }
}

} // namespace

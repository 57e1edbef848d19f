// The kind flags of the Dlg descriptions: the node kinds, the child kinds and the abstract condition carry
// 0x8; the concrete conditions, the child sets and the plain Dlg records carry none.
#include <gtest/gtest.h>

#include "dialog/DlgCondition.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgElemInstanceData.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgNodeExchange.h"
#include "object/MetaClassDescription.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "typereg/TypeRegistration.h"

namespace {

// Checks the kind flags and names of the Dlg descriptions against a fixed table. Kind turns a C++
// type into a row that holds the expected name, the description getter and the expected flags. The
// test runs both registration calls first, then walks the rows and compares what each getter
// returns.
struct FlagCase {
    const char* mpType;
    MetaClassDescription* (*mpGetter)();
    uint32_t mFlags;
};

// Stores the getter's address without calling it, so building the table touches no description
// before the test has registered them.
template <class T> constexpr FlagCase Kind(const char* name, uint32_t flags) {
    return {name, &GetMetaClassDescription<T>, flags};
}

// The name column is the registered type name, which can differ from the C++ spelling:
// DlgSequenceElemInstanceData is expected as "DlgNodeInstanceSequence::ElemInstanceData". A new
// row needs the name its description reports.
const FlagCase kFlagCases[] = {
    Kind<DlgCondition>("DlgCondition", 0x8),
    Kind<DlgConditionTime>("DlgConditionTime", 0),
    Kind<DlgConditionInput>("DlgConditionInput", 0),
    Kind<DlgConditionRule>("DlgConditionRule", 0),
    Kind<DlgConditionalCase>("DlgConditionalCase", 0x8),
    Kind<DlgNodeSequence::Element>("DlgNodeSequence::Element", 0x8),
    Kind<DlgNodeParallel::PElement>("DlgNodeParallel::PElement", 0x8),
    Kind<DlgChoice>("DlgChoice", 0x8),
    Kind<DlgChoicesChildPre>("DlgChoicesChildPre", 0x8),
    Kind<DlgChoicesChildPost>("DlgChoicesChildPost", 0x8),
    Kind<DlgChildSetConditionalCase>("DlgChildSetConditionalCase", 0),
    Kind<DlgNodeSequence::DlgChildSetElement>("DlgNodeSequence::DlgChildSetElement", 0),
    Kind<DlgNodeParallel::DlgChildSetElement>("DlgNodeParallel::DlgChildSetElement", 0),
    Kind<DlgNodeChore>("DlgNodeChore", 0x8),
    Kind<DlgNodeExchange>("DlgNodeExchange", 0x8),
    Kind<DlgNodeExit>("DlgNodeExit", 0x8),
    Kind<DlgNodeIdle>("DlgNodeIdle", 0x8),
    Kind<DlgNodeJump>("DlgNodeJump", 0x8),
    Kind<DlgNodeLogic>("DlgNodeLogic", 0x8),
    Kind<DlgNodeCancelChoices>("DlgNodeCancelChoices", 0x8),
    Kind<DlgNodeChoices>("DlgNodeChoices", 0x8),
    Kind<DlgNodeConditional>("DlgNodeConditional", 0x8),
    Kind<DlgNodeMarker>("DlgNodeMarker", 0x8),
    Kind<DlgNodeNotes>("DlgNodeNotes", 0x8),
    Kind<DlgNodeParallel>("DlgNodeParallel", 0x8),
    Kind<DlgNodeScript>("DlgNodeScript", 0x8),
    Kind<DlgNodeSequence>("DlgNodeSequence", 0x8),
    Kind<DlgNodeStart>("DlgNodeStart", 0x8),
    Kind<DlgNodeText>("DlgNodeText", 0x8),
    Kind<DlgNodeWait>("DlgNodeWait", 0x8),
    Kind<DlgNodeCriteria>("DlgNodeCriteria", 0),
    Kind<DlgNodeExchange::Entry>("DlgNodeExchange::Entry", 0),
    Kind<DlgSequenceElemInstanceData>("DlgNodeInstanceSequence::ElemInstanceData", 0),
    Kind<DlgParallelElemInstanceData>("DlgNodeInstanceParallel::ElemInstanceData", 0),
};

} // namespace

TEST(DlgDescriptionFlags, NodeChildAndConditionClassesCarryTheirKindFlag) {
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
    for (const FlagCase& c : kFlagCases) {
        MetaClassDescription* const d = c.mpGetter();
        // A null description ends the whole test here, since the next lines dereference it; the
        // later rows then go unchecked. The EXPECT lines below only record a failure and let the
        // loop go on.
        ASSERT_NE(d, nullptr) << c.mpType;
        // Wrapping the name in std::string makes this compare text; two char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(d->GetTypeName().c_str()), c.mpType);
        // The initialized bit is masked out because it records state, not kind. All other bits
        // must match exactly, so a row with 0 fails on any extra flag, and a row with 0x8 fails if
        // that bit is missing or another is set.
        EXPECT_EQ(d->mFlags & ~uint32_t(eMetaFlag_Initialized), c.mFlags) << c.mpType;
    }
}

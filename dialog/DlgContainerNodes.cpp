// The conditional, sequence and parallel nodes: their sets bound under the kinds' keys (in copies too),
// and the descriptions of the nodes, their child kinds and child sets.
#include "dialog/DlgContainerNodes.h"

#include "app/EngineKeys.h"
#include "dialog/DlgMetaFunctions.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"

namespace {

using Element = DlgNodeSequence::Element;
using PElement = DlgNodeParallel::PElement;
using SequenceSet = DlgNodeSequence::DlgChildSetElement;
using ParallelSet = DlgNodeParallel::DlgChildSetElement;

// The four tables pair each enumerator's text with its value from the header. The members they
// serve are plain int32_t, so the compiler will not reject a number that has no entry here. A new
// enumerator needs its own row.
constexpr MetaValueEntry kSequencePlaybackModes[] = {{"eSequential", DlgNodeSequence::eSequential},
                                                     {"eShuffle", DlgNodeSequence::eShuffle}};
// All values start at 1, so a zeroed field matches no row. A new sequence starts with the last
// one, eSingleSequenceRepeatFinal (3).
constexpr MetaValueEntry kLifetimeModes[] = {
    {"eLooping", DlgNodeSequence::eLooping},
    {"eSingleSequence", DlgNodeSequence::eSingleSequence},
    {"eSingleSequenceRepeatFinal", DlgNodeSequence::eSingleSequenceRepeatFinal}};
// The stored value is not the count: eIndefinitely takes 1, so a count n is stored as n + 1. Three
// repeats are stored as 4 and six as 7, which leaves 8 for eMaxPlusOne.
constexpr MetaValueEntry kRepeats[] = {{"eIndefinitely", Element::eIndefinitely},
                                       {"eOne", Element::eOne},
                                       {"eTwo", Element::eTwo},
                                       {"eThree", Element::eThree},
                                       {"eFour", Element::eFour},
                                       {"eFive", Element::eFive},
                                       {"eSix", Element::eSix},
                                       {"eMaxPlusOne", Element::eMaxPlusOne}};
constexpr MetaValueEntry kPlayPositions[] = {
    {"eUnspecified", Element::eUnspecified}, {"eFirst", Element::eFirst}, {"eLast", Element::eLast}};

// Shared by the node kinds and the child kinds. The child-set tables below name no function table
// and no flags.
template <class Kind> using Functions = DlgConcreteFunctions<Kind, DlgObjIDOwner>;

} // namespace

DlgNodeConditional::DlgNodeConditional() {
    // The base cannot do this itself, because mCases is not yet constructed while the base
    // constructor runs. Until the call, the base's set pointer is null, so GetPrimaryChildSet
    // returns null and CollectChildSets appends nothing.
    BindSet(kDlgKeyCases, &mCases);
}

// The base's copy constructor deliberately leaves its set pointer null. Copying the pointer would
// leave the new node working on the source's mCases, and dangling once the source is gone.
DlgNodeConditional::DlgNodeConditional(const DlgNodeConditional& other)
    : DlgOneSetNode(other), mCases(other.mCases) {
    BindSet(kDlgKeyCases, &mCases);
}

DlgNodeSequence::DlgNodeSequence() {
    BindSet(kDlgKeyElements, &mElements);
}

// Being written by hand, this list must name every member. One left out would compile and silently
// take its header default: a source with mLifetimeMode eLooping (1) would yield a copy with 3.
DlgNodeSequence::DlgNodeSequence(const DlgNodeSequence& other)
    : DlgOneSetNode(other), mElements(other.mElements), mPlaybackMode(other.mPlaybackMode),
      mLifetimeMode(other.mLifetimeMode), mElemUseCriteria(other.mElemUseCriteria) {
    // Binds the copy's own mElements, which the initialiser list has already filled from the
    // source.
    BindSet(kDlgKeyElements, &mElements);
}

DlgNodeParallel::DlgNodeParallel() {
    BindSet(kDlgKeyPElements, &mPElements);
}

// As with the sequence, a member added to the class must be added here too, or copies lose its
// value.
DlgNodeParallel::DlgNodeParallel(const DlgNodeParallel& other)
    : DlgOneSetNode(other), mPElements(other.mPElements), mElemUseCriteria(other.mElemUseCriteria) {
    BindSet(kDlgKeyPElements, &mPElements);
}

template <> struct MetaTypeTable<DlgConditionalCase> {
    static constexpr const char* kName = "class DlgConditionalCase";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgConditionalCase>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgConditionalCase, DlgChild>("Baseclass_DlgChild")};
};
// The header declares this specialisation so that other source files call this definition instead
// of instantiating the general template. It has to follow the table above, which must be
// specialised before anything uses it.
template <> MetaClassDescription* GetMetaClassDescription<DlgConditionalCase>() {
    return MetaClassDescriptionFromTable<DlgConditionalCase>();
}

template <> struct MetaTypeTable<DlgChildSetConditionalCase> {
    static constexpr const char* kName = "class DlgChildSetConditionalCase";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChildSetConditionalCase, DlgChildSet>("Baseclass_DlgChildSet")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetConditionalCase>() {
    return MetaClassDescriptionFromTable<DlgChildSetConditionalCase>();
}

template <> struct MetaTypeTable<DlgNodeConditional> {
    static constexpr const char* kName = "class DlgNodeConditional";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeConditional>::kTable;
    // The base entry names DlgNode and skips the DlgOneSetNode layer between. That layer's set
    // pointer is therefore not described here; it comes from BindSet in the constructors.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeConditional, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeConditional::mCases>("mCases"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeConditional>() {
    return MetaClassDescriptionFromTable<DlgNodeConditional>();
}

template <> struct MetaTypeTable<Element> {
    // Spelled out in full because Element is only an alias in this file. The text is independent
    // of the C++ name, so renaming the class does not change it.
    static constexpr const char* kName = "class DlgNodeSequence::Element";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<Element>::kTable;
    // The entries keep the order given in the header's stream note. EnumValues attaches the name
    // tables to the two integer members.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Element, DlgChild>("Baseclass_DlgChild"),
        MetaMember<&Element::mRepeat>("mRepeat").EnumValues(kRepeats),
        MetaMember<&Element::mPlayPosition>("mPlayPosition").EnumValues(kPlayPositions),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<Element>() {
    return MetaClassDescriptionFromTable<Element>();
}

template <> struct MetaTypeTable<SequenceSet> {
    // The parallel node has a nested class with the same short name, so the outer class in the
    // text is what tells the two apart.
    static constexpr const char* kName = "class DlgNodeSequence::DlgChildSetElement";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<SequenceSet, DlgChildSet>("Baseclass_DlgChildSet")};
};
template <> MetaClassDescription* GetMetaClassDescription<SequenceSet>() {
    return MetaClassDescriptionFromTable<SequenceSet>();
}

template <> struct MetaTypeTable<DlgNodeSequence> {
    static constexpr const char* kName = "class DlgNodeSequence";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeSequence>::kTable;
    // Only mElements holds children; the two modes and the criteria belong to the node itself. A
    // member missing from this table is unknown to the description, even if the copy constructor
    // handles it.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeSequence, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeSequence::mElements>("mElements"),
        MetaMember<&DlgNodeSequence::mPlaybackMode>("mPlaybackMode").EnumValues(kSequencePlaybackModes),
        MetaMember<&DlgNodeSequence::mLifetimeMode>("mLifetimeMode").EnumValues(kLifetimeModes),
        MetaMember<&DlgNodeSequence::mElemUseCriteria>("mElemUseCriteria"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeSequence>() {
    return MetaClassDescriptionFromTable<DlgNodeSequence>();
}

template <> struct MetaTypeTable<PElement> {
    static constexpr const char* kName = "class DlgNodeParallel::PElement";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<PElement>::kTable;
    // No entry beyond the base: unlike a sequence element, a parallel one has no repeat or play
    // position of its own.
    static constexpr MetaMemberEntry kMembers[] = {MetaBaseClass<PElement, DlgChild>("Baseclass_DlgChild")};
};
template <> MetaClassDescription* GetMetaClassDescription<PElement>() {
    return MetaClassDescriptionFromTable<PElement>();
}

template <> struct MetaTypeTable<ParallelSet> {
    static constexpr const char* kName = "class DlgNodeParallel::DlgChildSetElement";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<ParallelSet, DlgChildSet>("Baseclass_DlgChildSet")};
};
template <> MetaClassDescription* GetMetaClassDescription<ParallelSet>() {
    return MetaClassDescriptionFromTable<ParallelSet>();
}

template <> struct MetaTypeTable<DlgNodeParallel> {
    static constexpr const char* kName = "class DlgNodeParallel";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeParallel>::kTable;
    // The member is mPElements here but mElements in the sequence, and the keys bound in the
    // constructors differ as well, so the two tables are not interchangeable.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeParallel, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeParallel::mPElements>("mPElements"),
        MetaMember<&DlgNodeParallel::mElemUseCriteria>("mElemUseCriteria"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeParallel>() {
    return MetaClassDescriptionFromTable<DlgNodeParallel>();
}

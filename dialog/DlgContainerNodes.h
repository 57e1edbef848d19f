// The container node kinds that run one child set: conditional (cases), sequence (elements with repeat
// and play position) and parallel (elements); their child kinds and child-set classes. Each node's set
// is embedded and registered under the kind's key; a copy holds copies of the children.
#pragma once
#include <cstdint>

#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgNodeKind.h"

// A kind with one embedded child set, which it binds (its own, also in a copy) at construction: the
// set is the primary set and the one CollectChildSets appends.
template <class Kind, int32_t kTypeID> class DlgOneSetNode : public DlgNodeKind<Kind, kTypeID> {
public:
    int CollectChildSets(DCArray<Ptr<DlgChildSet>>& out) override {
        if (mpSet)
            out.PushBack(Ptr<DlgChildSet>(mpSet));
        return out.GetSize();
    }
    DlgChildSet* GetPrimaryChildSet() override { return mpSet; }

protected:
    DlgOneSetNode() = default;
    // The copy's set is bound by the kind's copy, never the source's.
    DlgOneSetNode(const DlgOneSetNode& other) : DlgNodeKind<Kind, kTypeID>(other) {}
    void BindSet(const Symbol& key, DlgChildSet* set) {
        mpSet = set;
        this->AddChildSet(key, set);
    }

private:
    DlgChildSet* mpSet = nullptr;
};

// "Baseclass_DlgChild" only.
class DlgConditionalCase : public DlgChildKind<DlgConditionalCase, 104> {
public:
    static constexpr const char* kExportLabel = "Case:";
};

class DlgChildSetConditionalCase : public DlgChildSetOf<DlgChildSetConditionalCase, DlgConditionalCase> {};

// Stream: "Baseclass_DlgNode", "mCases" (key "cases").
class DlgNodeConditional : public DlgOneSetNode<DlgNodeConditional, 2> {
public:
    DlgNodeConditional();
    DlgNodeConditional(const DlgNodeConditional& other);

    DlgChildSetConditionalCase mCases;
};

// Stream: "Baseclass_DlgNode", "mElements" (key "elements"), "mPlaybackMode", "mLifetimeMode",
// "mElemUseCriteria".
class DlgNodeSequence : public DlgOneSetNode<DlgNodeSequence, 10> {
public:
    // Stream: "Baseclass_DlgChild", "mRepeat", "mPlayPosition". The repeat counts one to six are the
    // values 2 to 7.
    class Element : public DlgChildKind<Element, 103> {
    public:
        enum Repeat : int32_t {
            eIndefinitely = 1,
            eOne = 2,
            eTwo = 3,
            eThree = 4,
            eFour = 5,
            eFive = 6,
            eSix = 7,
            eMaxPlusOne = 8
        };
        enum PlayPosition : int32_t { eUnspecified = 1, eFirst = 2, eLast = 3 };
        static constexpr const char* kExportLabel = "Element:";

        int32_t mRepeat = eOne;
        int32_t mPlayPosition = eUnspecified;
    };
    class DlgChildSetElement : public DlgChildSetOf<DlgChildSetElement, Element> {};

    enum PlaybackMode : int32_t { eSequential = 1, eShuffle = 2 };
    enum LifetimeMode : int32_t { eLooping = 1, eSingleSequence = 2, eSingleSequenceRepeatFinal = 3 };

    DlgNodeSequence();
    DlgNodeSequence(const DlgNodeSequence& other);

    DlgChildSetElement mElements;
    int32_t mPlaybackMode = eSequential;
    int32_t mLifetimeMode = eSingleSequenceRepeatFinal;
    DlgNodeCriteria mElemUseCriteria;
};

// Stream: "Baseclass_DlgNode", "mPElements" (key "pelements"), "mElemUseCriteria".
class DlgNodeParallel : public DlgOneSetNode<DlgNodeParallel, 16> {
public:
    // "Baseclass_DlgChild" only.
    class PElement : public DlgChildKind<PElement, 106> {
    public:
        static constexpr const char* kExportLabel = "Element:";
    };
    class DlgChildSetElement : public DlgChildSetOf<DlgChildSetElement, PElement> {};

    DlgNodeParallel();
    DlgNodeParallel(const DlgNodeParallel& other);

    DlgChildSetElement mPElements;
    DlgNodeCriteria mElemUseCriteria;
};

template <> MetaClassDescription* GetMetaClassDescription<DlgConditionalCase>();
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetConditionalCase>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeConditional>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeSequence::Element>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeSequence::DlgChildSetElement>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeSequence>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeParallel::PElement>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeParallel::DlgChildSetElement>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeParallel>();

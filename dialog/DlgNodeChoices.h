// The choices node: the answers offered to the player (DlgChoice, each also the condition set that says
// when it counts as taken), and an optional pre-choice and post-choice child whose chains run before and
// after the taken choice's.
#pragma once
#include <cstdint>

#include "dialog/DlgCondition.h"
#include "dialog/DlgNodeKind.h"

// A choice is written child part first, conditions second. It owns its conditions.
class DlgChoice : public DlgConditionSet, public DlgChildKind<DlgChoice, 100> {
public:
    static constexpr const char* kExportLabel = "Choice:";

    DlgChoice() = default;
    DlgChoice(const DlgChoice&) = default;

    // One answer for both bases: the whole choice.
    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
};

class DlgChoicesChildPre : public DlgChildKind<DlgChoicesChildPre, 101> {
public:
    static constexpr const char* kExportLabel = "Pre Choice:";
};

class DlgChoicesChildPost : public DlgChildKind<DlgChoicesChildPost, 102> {
public:
    static constexpr const char* kExportLabel = "Post Choice:";
};

// The sets hold children of any kind; the choices node checks the kind when it reads.
class DlgChildSetChoice : public DlgChildSetOf<DlgChildSetChoice, DlgChoice> {};
class DlgChildSetChoicesChildPre : public DlgChildSetOf<DlgChildSetChoicesChildPre, DlgChoicesChildPre> {};
class DlgChildSetChoicesChildPost : public DlgChildSetOf<DlgChildSetChoicesChildPost, DlgChoicesChildPost> {};

// Stream: "Baseclass_DlgNode", "mChoices", "mPreChoice", "mPostChoice". The sets are registered as
// "choices", "pre-choices", "post-choices" (searches by id go in that order); a copy registers its own
// sets and holds copies of the children.
class DlgNodeChoices : public DlgNodeKind<DlgNodeChoices, 1> {
public:
    DlgNodeChoices();
    DlgNodeChoices(const DlgNodeChoices& other);
    ~DlgNodeChoices() override;

    // Pre, choices, post; answers the array's count.
    int CollectChildSets(DCArray<Ptr<DlgChildSet>>& out) override;
    DlgChildSet* GetPrimaryChildSet() override { return &mChoices; }

    // The first child of its set when it is of the set's kind; null otherwise.
    DlgChoicesChildPre* GetPreChoice() const;
    DlgChoicesChildPost* GetPostChoice() const;

    DlgChildSetChoice mChoices;
    DlgChildSetChoicesChildPre mPreChoice;
    DlgChildSetChoicesChildPost mPostChoice;

private:
    void RegisterSets();
};

template <> MetaClassDescription* GetMetaClassDescription<DlgChoice>();
template <> MetaClassDescription* GetMetaClassDescription<DlgChoicesChildPre>();
template <> MetaClassDescription* GetMetaClassDescription<DlgChoicesChildPost>();
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetChoice>();
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetChoicesChildPre>();
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetChoicesChildPost>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeChoices>();

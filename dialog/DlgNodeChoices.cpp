// The choices node and its children: the three sets registered by name (in copies too), their order for
// the walks, the pre- and post-choice accessors, and the descriptions.
#include "dialog/DlgNodeChoices.h"

#include "dialog/DlgMetaFunctions.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"

namespace {

// The names the sets are registered under, in the order searches by id go.
constexpr const char* kChoicesKey = "choices";
// RegisterSets and the destructor both build their Symbol from these same constants; a key changed
// in only one of them would leave a set registered after it is gone.
constexpr const char* kPreChoicesKey = "pre-choices";
constexpr const char* kPostChoicesKey = "post-choices";

// The function table shared by the choice, the two optional children and the node itself. The
// three set classes do not use it, and their tables carry no flags either.
template <class Kind> using Functions = DlgConcreteFunctions<Kind, DlgObjIDOwner>;

} // namespace

// The leading :: is needed because this method has the same name as the free template and would
// hide it. The specialisation it calls is declared in the header, so it may be defined further
// down.
MetaClassDescription* DlgChoice::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChoice>();
}

DlgNodeChoices::DlgNodeChoices() {
    RegisterSets();
}

// The children are copied by the member initialisers, but the registration holds addresses. It has
// to be made anew so that the names lead to this object's sets and not to those of the node copied
// from.
DlgNodeChoices::DlgNodeChoices(const DlgNodeChoices& other)
    : DlgNodeKind(other), mChoices(other.mChoices), mPreChoice(other.mPreChoice),
      mPostChoice(other.mPostChoice) {
    RegisterSets();
}

// The map goes before the sets it names.
DlgNodeChoices::~DlgNodeChoices() {
    // The set members are destroyed after this body and before the base destructor runs, so this
    // is the last point at which the base can be made to let go of their addresses while they are
    // still alive.
    RemoveChildSet(Symbol(kChoicesKey));
    RemoveChildSet(Symbol(kPreChoicesKey));
    RemoveChildSet(Symbol(kPostChoicesKey));
}

// Called by both constructors. The order here sets the order of id searches and differs on purpose
// from CollectChildSets, which puts the pre-choice first, so the two must not be brought into
// line.
void DlgNodeChoices::RegisterSets() {
    AddChildSet(Symbol(kChoicesKey), &mChoices);
    AddChildSet(Symbol(kPreChoicesKey), &mPreChoice);
    AddChildSet(Symbol(kPostChoicesKey), &mPostChoice);
}

// Appends without clearing, and the answer is the whole array's size: an array that already holds
// 2 sets comes back with 5, not 3. An empty set is added too.
int DlgNodeChoices::CollectChildSets(DCArray<Ptr<DlgChildSet>>& out) {
    out.PushBack(Ptr<DlgChildSet>(&mPreChoice));
    out.PushBack(Ptr<DlgChildSet>(&mChoices));
    out.PushBack(Ptr<DlgChildSet>(&mPostChoice));
    return out.GetSize();
}

// Only index 0 is read, so further children in the set are ignored. The set accepts children of
// any kind, hence the checked cast, which turns a child of another kind into null; callers must
// test the result.
DlgChoicesChildPre* DlgNodeChoices::GetPreChoice() const {
    return dynamic_cast<DlgChoicesChildPre*>(mPreChoice.GetChild(0));
}

// Reads its set in the same way as GetPreChoice, so a null answer can mean either no child or a
// first child of another kind.
DlgChoicesChildPost* DlgNodeChoices::GetPostChoice() const {
    return dynamic_cast<DlgChoicesChildPost*>(mPostChoice.GetChild(0));
}

template <> struct MetaTypeTable<DlgChoice> {
    static constexpr const char* kName = "class DlgChoice";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgChoice>::kTable;
    // The rows run in stored order, child part before conditions, although the class lists
    // DlgConditionSet as its first C++ base. Sorting them to match the class would change the
    // stored form.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChoice, DlgChild>("Baseclass_DlgChild"),
        MetaBaseClass<DlgChoice, DlgConditionSet>("Baseclass_DlgConditionSet"),
    };
};
// The table specialisation must stand above this function, because the call here instantiates it.
// The other table and function pairs below keep the same order.
template <> MetaClassDescription* GetMetaClassDescription<DlgChoice>() {
    return MetaClassDescriptionFromTable<DlgChoice>();
}

template <> struct MetaTypeTable<DlgChoicesChildPre> {
    static constexpr const char* kName = "class DlgChoicesChildPre";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgChoicesChildPre>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChoicesChildPre, DlgChild>("Baseclass_DlgChild")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChoicesChildPre>() {
    return MetaClassDescriptionFromTable<DlgChoicesChildPre>();
}

template <> struct MetaTypeTable<DlgChoicesChildPost> {
    static constexpr const char* kName = "class DlgChoicesChildPost";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgChoicesChildPost>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChoicesChildPost, DlgChild>("Baseclass_DlgChild")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChoicesChildPost>() {
    return MetaClassDescriptionFromTable<DlgChoicesChildPost>();
}

// A set adds no data members of its own, so its base row is the whole table.
template <> struct MetaTypeTable<DlgChildSetChoice> {
    static constexpr const char* kName = "class DlgChildSetChoice";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChildSetChoice, DlgChildSet>("Baseclass_DlgChildSet")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetChoice>() {
    return MetaClassDescriptionFromTable<DlgChildSetChoice>();
}

template <> struct MetaTypeTable<DlgChildSetChoicesChildPre> {
    static constexpr const char* kName = "class DlgChildSetChoicesChildPre";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChildSetChoicesChildPre, DlgChildSet>("Baseclass_DlgChildSet")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetChoicesChildPre>() {
    return MetaClassDescriptionFromTable<DlgChildSetChoicesChildPre>();
}

template <> struct MetaTypeTable<DlgChildSetChoicesChildPost> {
    static constexpr const char* kName = "class DlgChildSetChoicesChildPost";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChildSetChoicesChildPost, DlgChildSet>("Baseclass_DlgChildSet")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSetChoicesChildPost>() {
    return MetaClassDescriptionFromTable<DlgChildSetChoicesChildPost>();
}

template <> struct MetaTypeTable<DlgNodeChoices> {
    static constexpr const char* kName = "class DlgNodeChoices";
    static constexpr uint32_t kFlags = kDlgClassKindFlag;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions<DlgNodeChoices>::kTable;
    // The base row names DlgNode and not the DlgNodeKind template that lies between. The sets
    // follow in stream order, choices first, which is not the order of the walks.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeChoices, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&DlgNodeChoices::mChoices>("mChoices").With(eMemberFlag_Tagged),
        MetaMember<&DlgNodeChoices::mPreChoice>("mPreChoice").With(eMemberFlag_Tagged),
        MetaMember<&DlgNodeChoices::mPostChoice>("mPostChoice").With(eMemberFlag_Tagged),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeChoices>() {
    return MetaClassDescriptionFromTable<DlgNodeChoices>();
}

// The Dlg system settings: property groups and their matching, the stored form of groups and maps (old
// categories upgraded, missing ids given out), and the module property files of the groups.
#include "dialog/DlgSystemSettings.h"

#include <string>

#include "dialog/DlgChoicePresentation.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgNode.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"

namespace {

using Group = DlgObjectPropsMap::GroupDefinition;

// Old categories 1, 2, 3 become 1000, 1001, 1002.
constexpr int32_t kOldCategoryOffset = 999;
// The fewest bytes a stored group takes: its id block and three 4-byte values.
constexpr uint64_t kLeastBytesPerGroup = 16;

// Each row pairs a file with the group category it serves: 1000 to 1002 for the wide groups, 1 to
// 17 for the node kinds, 100 to 104 and 106 for child kinds. Category 105 has no file. The rows
// follow no numeric order, so look a category up by its value and not by its position.
constexpr DlgPropsModuleFile kModuleFiles[] = {
    {"module_dlgProps_all.prop", 1000},         {"module_dlgProps_allNodes.prop", 1001},
    {"module_dlgProps_allChildren.prop", 1002}, {"module_dlgProps_CancelChoices.prop", 15},
    {"module_dlgProps_Choices.prop", 1},        {"module_dlgProps_Chore.prop", 3},
    {"module_dlgProps_Conditional.prop", 2},    {"module_dlgProps_Exchange.prop", 4},
    {"module_dlgProps_Exit.prop", 5},           {"module_dlgProps_Idle.prop", 6},
    {"module_dlgProps_Jump.prop", 7},           {"module_dlgProps_Logic.prop", 8},
    {"module_dlgProps_Notes.prop", 14},         {"module_dlgProps_Script.prop", 9},
    {"module_dlgProps_Sequence.prop", 10},      {"module_dlgProps_Start.prop", 11},
    {"module_dlgProps_Text.prop", 12},          {"module_dlgProps_Wait.prop", 13},
    {"module_dlgProps_Marker.prop", 17},        {"module_dlgProps_Parallel.prop", 16},
    {"module_dlgProps_Choice.prop", 100},       {"module_dlgProps_PreChoice.prop", 101},
    {"module_dlgProps_PostChoice.prop", 102},   {"module_dlgProps_Case.prop", 104},
    {"module_dlgProps_Element.prop", 103},      {"module_dlgProps_PElement.prop", 106},
};

// A group matches on any of three values: all objects, everything of the caller's sort
// (`everyKind`), or the exact kind. For a node of kind 4 these are 1000, 1001 and 4. Nothing
// clears `out`, so a caller can gather from several maps into one set, and sets named by more than
// one group stay single.
bool Collect(const DlgObjectPropsMap& map, int32_t everyKind, int32_t typeID, Set<Handle<PropertySet>>& out) {
    bool matched = false;
    for (const Ptr<Group>& group : map.mGroupDefs)
        if (group->mGroupCat == eDlgGroup_AllObjects || group->mGroupCat == everyKind ||
            group->mGroupCat == typeID) {
            out.insert(group->mhProps);
            matched = true;
        }
    // True means that a group matched, even when its set was already in `out`; the size of `out`
    // cannot tell this.
    return matched;
}

int GroupSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    // The members have to be read first, because the version that decides on the upgrade is one of
    // them.
    const int result = DefaultMetaOperation_Serialize(obj, desc, member, ud);
    Group& group = *static_cast<Group*>(obj);
    if (static_cast<MetaStream*>(ud)->IsRead() && group.mVer == Group::kOldCategoryVersion) {
        // Added as the processor adds 32-bit values: a damaged category near the top wraps round instead
        // of overflowing undefined.
        group.mGroupCat = int32_t(uint32_t(group.mGroupCat) + uint32_t(kOldCategoryOffset));
        // The new version goes in with the new category, so a group written again and read back is
        // not shifted twice: old category 2 becomes 1001 with version 2, and the next read leaves
        // it at 1001.
        group.mVer = Group::kCategoryVersion;
    }
    return result;
}

// After reading: the map's next id goes past the highest id a group was stored with, and the groups
// stored without one (-1) get the next ids in order, so no two groups share an id and a group added
// later takes none of theirs (the generator itself is not stored).
void GiveOutMissingIDs(DlgObjectPropsMap& map) {
    // Two passes are needed, since a group without an id may stand before one with a high id. With
    // stored ids 3, -1, 7, -1 the first pass moves the next id to 8, and the second gives out 8
    // and 9. Ids from kWrapID upwards do not move the generator.
    for (const Ptr<Group>& group : map.mGroupDefs)
        if (group->miUniqueID >= map.miNextUniqueID && group->miUniqueID < UID::Generator::kWrapID)
            map.miNextUniqueID = group->miUniqueID + 1;
    for (const Ptr<Group>& group : map.mGroupDefs)
        if (group->miUniqueID == UID::Owner::kNoID)
            group->miUniqueID = map.GetNextUniqueID(true);
}

// Reads and writes share one path: the group count, then each group through its own serialisation.
// A read replaces the map's whole content, and a failed one leaves the map empty.
int MapSerialize(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    auto& map = *static_cast<DlgObjectPropsMap*>(obj);
    MetaStream& s = *static_cast<MetaStream*>(ud);
    // Clearing also resets the id generator, so the ids given out after the read depend only on
    // the groups just read.
    if (s.IsRead())
        map.Clear();
    uint32_t count = uint32_t(map.mGroupDefs.GetSize());
    s.Serialize(count);
    // The count is checked before any group is made, so a damaged one cannot start a huge run of
    // allocations. The product is taken in 64 bits: a count of 0x10000000 times 16 would wrap to 0
    // in 32 bits and pass.
    if (s.IsRead() && (s.HasError() || uint64_t(count) * kLeastBytesPerGroup > s.GetRemaining())) {
        ConsoleLine(eConsoleError, kDlgChannel) << "property groups in " << s.GetFileName() << ": a count of "
                                                << std::to_string(count) << " cannot fit in the bytes left";
        s.SetError();
        return eMetaOp_Fail;
    }
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        Group* group = nullptr;
        if (s.IsRead()) {
            group = new Group;
            // The group enters the map before it is read, so that Clear() also frees a half-read
            // one on failure.
            map.mGroupDefs.PushBack(Ptr<Group>(group));
        } else {
            group = map.mGroupDefs[int(i)].get();
        }
        // The operation stands before `ok` in the condition, so a write still visits the remaining
        // groups after one failed, while `ok` stays false to the end.
        ok = RunMetaOperation(group, GetMetaClassDescription<Group>(), nullptr, eMetaOp_Serialize, ud) !=
                 eMetaOp_Fail &&
             !s.HasError() && ok;
        if (s.IsRead() && !ok) {
            ConsoleLine(eConsoleError, kDlgChannel)
                << "a property group in " << s.GetFileName() << " cannot be read";
            map.Clear();
            return eMetaOp_Fail;
        }
    }
    if (s.IsRead())
        GiveOutMissingIDs(map);
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

} // namespace

MetaClassDescription* Group::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<Group>();
}

// The base starts as a fresh generator instead of a copy; Assign sets the next id once the groups
// are in.
DlgObjectPropsMap::DlgObjectPropsMap(const DlgObjectPropsMap& other) : UID::Generator() {
    Assign(other);
}

DlgObjectPropsMap& DlgObjectPropsMap::operator=(const DlgObjectPropsMap& other) {
    if (this != &other)
        Assign(other);
    return *this;
}

DlgObjectPropsMap::~DlgObjectPropsMap() {
    Clear();
}

MetaClassDescription* DlgObjectPropsMap::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<DlgObjectPropsMap>();
}

// The map owns the group it returns; the pointer holds until RemoveGroup, Clear, an assignment to
// the map or a read into it.
Group* DlgObjectPropsMap::AddGroup() {
    Group* const group = new Group;
    group->miUniqueID = GetNextUniqueID(true);
    mGroupDefs.PushBack(Ptr<Group>(group));
    return group;
}

// Only the first group with the id goes, and an unknown id changes nothing. The element is removed
// during the index loop, which is why the method returns at once.
void DlgObjectPropsMap::RemoveGroup(int32_t id) {
    for (int i = 0; i < mGroupDefs.GetSize(); ++i)
        if (mGroupDefs[i]->miUniqueID == id) {
            delete mGroupDefs[i].get();
            mGroupDefs.RemoveElement(i);
            return;
        }
}

Group* DlgObjectPropsMap::FindGroup(int32_t id) const {
    for (const Ptr<Group>& group : mGroupDefs)
        if (group->miUniqueID == id)
            return group.get();
    return nullptr;
}

// The groups are deleted here by hand, before the array lets go of its pointers.
void DlgObjectPropsMap::Clear() {
    for (const Ptr<Group>& group : mGroupDefs)
        delete group.get();
    mGroupDefs.Clear();
    Reset();
}

// Clear() runs first, so `other` must not be this map, or its groups would be gone before the
// copy; operator= checks for that.
void DlgObjectPropsMap::Assign(const DlgObjectPropsMap& other) {
    Clear();
    for (const Ptr<Group>& source : other.mGroupDefs)
        mGroupDefs.PushBack(Ptr<Group>(new Group(*source)));
    // Set after the copying, because Clear() put the next id back to its start. Without it, a
    // group added to the copy could take an id that a copied group already has.
    miNextUniqueID = other.miNextUniqueID;
}

// A node without class info counts as kind 0, which lies outside the node kinds, so it still gets
// the groups for all objects and for all nodes.
bool DlgObjectPropsMap::CollectForNode(DlgNode& node, Set<Handle<PropertySet>>& out) const {
    const DlgNodeClassInfo* const info = node.GetClassInfo();
    return Collect(*this, eDlgGroup_AllNodes, info ? info->mTypeID : 0, out);
}

bool DlgObjectPropsMap::CollectForChild(DlgChild& child, Set<Handle<PropertySet>>& out) const {
    const DlgChildClassInfo* const info = child.GetClassInfo();
    return Collect(*this, eDlgGroup_AllChildren, info ? info->mTypeID : 0, out);
}

// This group is only a starting value: reading a stored user map clears it along with the rest of
// the map. When the presentation set cannot be loaded, the map starts empty instead of with a
// group that names nothing.
DlgSystemSettings::DlgSystemSettings() {
    const Handle<PropertySet> presentation = GetChoicePresentationProps();
    if (presentation.GetObject()) {
        Group* const group = mPropsMapUser.AddGroup();
        group->mGroupCat = eDlgGroup_AllChildren;
        group->mhProps = presentation;
    }
}

DlgObjectPropsMap* DlgSystemSettings::GetPropsMap(uint32_t kind) {
    return kind == 1 ? &mPropsMapUser : kind == 2 ? &mPropsMapProduction : nullptr;
}

void DlgSystemSettings::ClearMaps() {
    mPropsMapUser.Clear();
    mPropsMapProduction.Clear();
}

Handle<DlgSystemSettings> GetDlgSystemSettings() {
    return Handle<DlgSystemSettings>(String(DlgSystemSettings::kResourceName));
}

// The table is static, so the pointer stays valid, but it has no end mark: a caller that walks it
// needs the count. Null is accepted for `outCount`.
const DlgPropsModuleFile* GetDlgPropsModuleFiles(int* outCount) {
    if (outCount)
        *outCount = int(std::size(kModuleFiles));
    return kModuleFiles;
}

void CreateDlgPropsModules() {
    FileSysBase* const fs = FileSysBase::Get();
    for (const DlgPropsModuleFile& file : kModuleFiles) {
        // A file that exists is skipped, which keeps the properties already authored in it.
        // Without a file system nothing can be looked up, and every file is written.
        if (fs && fs->ExistFile(String(file.mpFileName)))
            continue;
        PropertySet empty;
        WriteModulePropertyFile(file.mpFileName, empty);
    }
}

template <> struct MetaTypeTable<Group> {
    static constexpr const char* kName = "class DlgObjectPropsMap::GroupDefinition";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, GroupSerialize},
                                                         {kMetaOpMarker4, MetaOperationAnswerDone}};
    // The base class comes first and carries the unique id, so the id is stored with each group
    // and GiveOutMissingIDs can work from it.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Group, UID::Owner>("Baseclass_UID::Owner"),
        MetaMember<&Group::mGroupCat>("mGroupCat").With(eMemberFlag_Tagged),
        MetaMember<&Group::mVer>("mVer").With(eMemberFlag_Tagged),
        MetaMember<&Group::mhProps>("mhProps").With(eMemberFlag_Tagged),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<Group>() {
    return MetaClassDescriptionFromTable<Group>();
}

// No members are listed, since MapSerialize handles the whole stored form itself. Anything added
// to the map has to be written and read there.
template <> struct MetaTypeTable<DlgObjectPropsMap> {
    static constexpr const char* kName = "class DlgObjectPropsMap";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, MapSerialize}};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgObjectPropsMap>() {
    return MetaClassDescriptionFromTable<DlgObjectPropsMap>();
}

template <> struct MetaTypeTable<DlgSystemSettings> {
    static constexpr const char* kName = "class DlgSystemSettings";
    static constexpr const char* kExtension = DlgSystemSettings::kExtension;
    // The settings need no operation of their own: each map is stored through its type's
    // MapSerialize, the user map first.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgSystemSettings::mPropsMapUser>("mPropsMapUser"),
        MetaMember<&DlgSystemSettings::mPropsMapProduction>("mPropsMapProduction"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgSystemSettings>() {
    return MetaClassDescriptionFromTable<DlgSystemSettings>();
}

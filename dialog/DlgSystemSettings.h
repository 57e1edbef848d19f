// The Dlg system settings ("dialog_system_settings.dss"): per property kind a map of groups, each naming
// the property set that one category of nodes and children inherits; and the writer of the groups'
// module property files.
#pragma once
#include <cstdint>

#include "foundation/ContainersFwd.h"
#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/UID.h"
#include "object/Handle.h"

class DlgChild;
class DlgNode;
class PropertySet;

// Group categories beside the kind type ids (nodes 1 to 17, children 100 to 106).
enum DlgGroupCategory : int32_t {
    eDlgGroup_AllObjects = 1000,
    eDlgGroup_AllNodes = 1001,
    eDlgGroup_AllChildren = 1002,
};

class DlgObjectPropsMap : public UID::Generator {
public:
    class GroupDefinition : public UID::Owner {
    public:
        // The numbering of categories before 1000, 1001 and 1002 were given to the all-object groups.
        static constexpr int32_t kOldCategoryVersion = 1;
        static constexpr int32_t kCategoryVersion = 2;

        MetaClassDescription* GetMetaClassDescription() const override;

        int32_t mGroupCat = eDlgGroup_AllObjects;
        int32_t mVer = kCategoryVersion;
        Handle<PropertySet> mhProps;
    };

    DlgObjectPropsMap() = default;
    // A copy has its own groups with the same ids and contents, and the same next id.
    DlgObjectPropsMap(const DlgObjectPropsMap& other);
    DlgObjectPropsMap& operator=(const DlgObjectPropsMap& other);
    ~DlgObjectPropsMap() override;
    MetaClassDescription* GetMetaClassDescription() const override;

    // Appended with the defaults and the map's next id.
    GroupDefinition* AddGroup();
    void RemoveGroup(int32_t id);
    GroupDefinition* FindGroup(int32_t id) const;
    // Every group goes; the next id is 1 again.
    void Clear();
    void Assign(const DlgObjectPropsMap& other);
    // The sets of the groups matching the node (every object, every node, its kind) or the child (every
    // object, every child, its kind), each once; true when any group matched.
    bool CollectForNode(DlgNode& node, Set<Handle<PropertySet>>& out) const;
    bool CollectForChild(DlgChild& child, Set<Handle<PropertySet>>& out) const;

    DCArray<Ptr<GroupDefinition>> mGroupDefs;
};

class DlgSystemSettings {
public:
    static constexpr const char* kExtension = "dss";
    static constexpr const char* kResourceName = "dialog_system_settings.dss";

    // One user group for every child: the choice presentation set, when it can be loaded now.
    DlgSystemSettings();

    // mPropsMapUser for kind 1, mPropsMapProduction for kind 2, null otherwise.
    DlgObjectPropsMap* GetPropsMap(uint32_t kind);
    void ClearMaps();

    DlgObjectPropsMap mPropsMapUser;
    DlgObjectPropsMap mPropsMapProduction;
};

// The settings by their name (loaded on first use).
Handle<DlgSystemSettings> GetDlgSystemSettings();

// The module property files of the groups, each with the category it serves, in their order.
struct DlgPropsModuleFile {
    const char* mpFileName;
    int32_t mCategory;
};
const DlgPropsModuleFile* GetDlgPropsModuleFiles(int* outCount);
// Writes each module file the file system does not have as an empty property set (authoring).
void CreateDlgPropsModules();

template <> MetaClassDescription* GetMetaClassDescription<DlgObjectPropsMap::GroupDefinition>();
template <> MetaClassDescription* GetMetaClassDescription<DlgObjectPropsMap>();
// "class DlgSystemSettings" (extension "dss"): "mPropsMapUser", "mPropsMapProduction".
template <> MetaClassDescription* GetMetaClassDescription<DlgSystemSettings>();

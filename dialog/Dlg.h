// Dlg: the resource of one dialog graph (".dlog"): its folders and nodes, the indexes that find nodes by
// id and name and children's owners by id, its language database, the process-wide list of resources,
// and the lookups and walks the runtime, the scripts and the language services use.
#pragma once
#include <cstdint>
#include <functional>

#include "dialog/DependencyLoader.h"
#include "dialog/DlgFolder.h"
#include "dialog/DlgNode.h"
#include "foundation/LinkedList.h"
#include "lang/LanguageDB.h"

struct DlgIndexes;

// Bit of a resource's mFlags: its texts live in one external language database per language.
inline constexpr uint32_t kDlgFlag_ExternalLangDB = 0x4;

// The resource owns its nodes and folders (and through them the child sets and children). Objects refer
// to one another by id; an id that matches nothing answers null, false or the null id. Main thread only.
class Dlg : public DlgObjIDOwner, public ListNode<Dlg>, public TaskOwner {
public:
    static constexpr const char* kExtension = "dlog";
    // CollectNodeIDsOfType: every kind.
    static constexpr int32_t kAllNodeTypes = 19;

    using IDVisitor = std::function<void(const DlgObjID&)>;

    // Joins the process-wide list; mProjectID is the engine's project id of the moment.
    Dlg();
    Dlg(const Dlg&) = delete;
    Dlg& operator=(const Dlg&) = delete;
    ~Dlg() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }

    // ---- the process-wide list, oldest first ----
    static LinkedList<Dlg>& GetList();
    // SetLanguage on every listed resource (the "Game Language" preference changed).
    static void SetLanguageForAll(const String& language);
    // The first listed resource whose database in use is `db`.
    static Dlg* FindByLangDB(const LanguageDB* db);
    // The listed resource whose own id is `id`, as a handle by its name; resources whose database in use
    // has bit 0 of its flags set are passed over.
    static Handle<Dlg> FindLoaded(const DlgObjID& id);

    // ---- lookups ----
    DlgNode* FindNode(const DlgObjID& id) const;
    // The first node indexed under the name.
    DlgNode* FindNodeByName(const Symbol& name) const;
    // The owner of a child id: a node, else a folder (both outputs start null); true when either is found.
    bool FindOwner(const DlgObjID& childID, DlgNode** outNode, DlgFolder** outFolder) const;
    // The owning node's id; the null id when the owner is a folder or unknown.
    DlgObjID GetOwnerNodeID(const DlgObjID& childID) const;
    DlgObjID GetNodePrevID(const DlgObjID& nodeID) const;
    // Folders in order; the index is written only when found.
    DlgFolder* FindFolder(const DlgObjID& id, int* outIndex = nullptr) const;
    // Null for an index outside the folders.
    DlgFolder* GetFolder(int index) const;
    int GetNumFolders() const { return mFolders.GetSize(); }
    DlgChild* FindChild(const DlgObjID& childID) const;
    // Over container nodes in array order.
    DlgChild* FindChildByName(const Symbol& name) const;
    // The first node of the top-level chain holding the node (or the child's owning node); null when the
    // chain is broken (reported), the id is a folder child's, or the links go round in a circle (reported).
    DlgNode* FindChainFirstNode(const DlgObjID& id) const;
    // The database in use: the external one while bit 2 of mFlags is set and it can be had, else mLangDB.
    LanguageDB* GetLangDB();

    // ---- changes ----
    // The resource takes ownership of the node, appends it and indexes it.
    void AppendNode(DlgNode* node);
    // The resource takes ownership of the folder and appends it.
    void AppendFolder(DlgFolder* folder);
    // Indexes a node already in the nodes array: a second node of the same id replaces the first in the
    // id index (both stay in the array); the name index keeps both in order.
    void AddNode(DlgNode* node);
    void SetOwner(const DlgObjID& childID, const DlgObjID& ownerID);
    // Every folder's children, then every container node's, under their owner's id (later entries win).
    void RebuildOwnerIndex();
    void ClearOwnerIndex();
    // Empties the indexes, deletes the nodes and folders; with clearLangDB also empties the database in
    // use.
    void Clear(bool clearLangDB);
    // With bit 2 of mFlags: points the external database at "<name without extension>_<language>.landb",
    // lower case, and loads it. A language name holding a separator or ".." is refused.
    void SetLanguage(const String& language);

    // ---- walks (each stops at a node it has already visited, with one console line) ----
    // Depth first from the start node: each child's chain in set order before the node's successor.
    void VisitDownstream(const DlgObjID& start, const IDVisitor& visit) const;
    // The type of the last action (2) or data (3) node the downstream walk meets; 1 when none.
    int32_t GetChainContextTypeID(const DlgObjID& start) const;
    // From the node of the id, or from the owning node of a child id; 1 when there is neither.
    int32_t GetChainContextTypeIDOf(const DlgObjID& id) const;

    // ---- editing and inspection ----
    // The object's id, then by mode: 1 its chain, 2 its chain and everything below, 3 what is below.
    void CollectIDs(const DlgObjID& id, DCArray<DlgObjID>& out, int mode) const;
    // The ids from the resource down to the object; false when the object is not reached.
    bool FindPath(const DlgObjID& id, DCArray<DlgObjID>& out) const;
    // The object, then the children of its sets (or folder) and their chains, recursively.
    void VisitSubtree(const DlgObjID& id, const IDVisitor& visit) const;
    // Follows mNext from the start node: the node with the id, or null at the stop id or the chain's end.
    DlgNode* FindInChain(DlgNode* start, const DlgObjID& id, const DlgObjID& stopID) const;
    bool ContainsObject(const DlgObjID& id) const;
    // The child heading the chain that holds the node (the child itself for a child id).
    DlgChild* FindChainHeadChild(const DlgObjID& id) const;
    // The chain head whose chain the node starts, else the folder child of the id, else the child of a
    // container node whose chain starts at the id.
    DlgChild* FindChainHead(const DlgObjID& id) const;
    MetaClassDescription* GetObjectClassDescription(const DlgObjID& id);
    // Type id kAllNodeTypes collects every node.
    void CollectNodeIDsOfType(DlgObjIDSet& out, int32_t typeID) const;
    // The nodes the chains of every folder child reach, in walk order; one kind when typeID is 1 to 17.
    void CollectNodesOfType(DCArray<Ptr<DlgNode>>& out, int32_t typeID) const;
    DlgFolder* FindFolderByName(const String& name, int* outIndex = nullptr) const;
    DlgFolder* FindFolderOfChild(const DlgObjID& childID) const;
    // Every node and child of every listed resource takes its property parents again (the settings'
    // groups changed).
    static void RefreshAllObjectProps();
    // Writes the name and class name of the node, child or folder to the console.
    void DumpObject(const DlgObjID& id) const;
    // A node's successor, a child's first node; otherwise the null id.
    DlgObjID GetNextID(const DlgObjID& id) const;
    void CollectChildIDsOf(const DlgObjID& nodeID, DlgObjIDSet& out) const;
    // Every child with the id of its owner: each folder's children, then each container node's.
    void ForEachChild(const std::function<void(DlgChild& child, const DlgObjID& ownerID)>& visit) const;
    // The language-resource ids every node refers to and every node's and child's property sets hold;
    // answers how many were added.
    int CollectLangResIDs(Set<uint32_t>& out);

    DCArray<Ptr<DlgNode>> mNodes;
    DCArray<Ptr<DlgFolder>> mFolders;
    String mName;
    int32_t mVersion = 1;
    int32_t mChronology = 0;
    DlgObjID mDefFolderID;
    LanguageDB mLangDB;
    Handle<LanguageDB> mhExternalLangDB;
    Flags mFlags;
    DependencyLoader<1> mDependencies;
    uint32_t mProjectID = 0;
    String mResourcePath;

private:
    DlgIndexes* mpIndexes;
};

// Meta operation 20 of a Dlg (the ".dlog" body): its members, the folder count and each folder member-wise,
// the node count and each node's class tag and node. Reading empties the resource first and refuses (one
// console error, the resource left empty) damaged members, counts past the end, unknown tags and damaged
// folders or nodes; then it rebuilds the owner index, unlinks the embedded database when bit 2 of mFlags
// is set, and sets the language of the "Game Language" preference.
int DlgSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
// Meta operation 22 of a Dlg: the resource's name.
int DlgSetObjectName(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);

// "class Dlg" (extension "dlog"): the members of the stored resource in their order; operations 20, 22, 28,
// 15.
template <> MetaClassDescription* GetMetaClassDescription<Dlg>();
// Builds the descriptions of the Dlg graph's data types, the resource's handle, and its id containers, so
// that streams naming them find them.
void RegisterDlgDescriptions();

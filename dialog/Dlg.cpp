// The Dlg resource: construction and the process-wide list, its indexes, lookups, changes and its
// language database.
#include "dialog/Dlg.h"

#include <unordered_map>

#include "app/GameEngine.h"
#include "dialog/DlgClassInfo.h"
#include "foundation/Console.h"
#include "foundation/Set.h"

// Boost-style unordered tables: a key hashes to its low 32-bit word, unsigned.
struct DlgIndexes {
    // A name may belong to several nodes, so each entry is an array in the order of indexing.
    std::unordered_map<Symbol, DCArray<Ptr<DlgNode>>, DlgObjIDHash> mByName;
    std::unordered_map<DlgObjID, Ptr<DlgNode>, DlgObjIDHash> mByID;
    // Holds the owner's id, not a pointer: FindOwner resolves it at each question.
    std::unordered_map<DlgObjID, DlgObjID, DlgObjIDHash> mOwners;
};

namespace {

// The database of every language is named after the resource, the language and this extension.
constexpr const char* kLangDBExtension = "landb";

// A language name comes from a preference: it may not lead the database name out of its folder.
bool IsPlainLanguageName(const String& language) {
    // An empty language name passes this test.
    return language.View().find_first_of("/\\:") == std::string_view::npos && !language.Contains("..");
}

} // namespace

Dlg::Dlg() : mProjectID(uint32_t(GameEngine::GetProjectID())), mpIndexes(new DlgIndexes) {
    LinkedList<Dlg>& list = GetList();
    // The list holds a resource once: an address already in it is not pushed again.
    for (Dlg* d = list.GetHead(); d; d = LinkedList<Dlg>::GetNext(d))
        if (d == this)
            return;
    list.PushTail(this);
}

Dlg::~Dlg() {
    // Must run before mpIndexes is deleted, since Clear empties the indexes. False leaves the
    // language database alone: the one in use may be the external one, held by handle.
    Clear(false);
    LinkedList<Dlg>& list = GetList();
    for (Dlg* d = list.GetHead(); d; d = LinkedList<Dlg>::GetNext(d))
        if (d == this) {
            list.Remove(this);
            // The walk has to end here, as the removed entry's link no longer leads on through the
            // list.
            break;
        }
    delete mpIndexes;
}

MetaClassDescription* Dlg::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Dlg>();
}

LinkedList<Dlg>& Dlg::GetList() {
    // Built at the first call, so the list exists before the first resource joins it, even one
    // constructed during static initialisation.
    static LinkedList<Dlg> sList;
    return sList;
}

void Dlg::SetLanguageForAll(const String& language) {
    for (Dlg* d = GetList().GetHead(); d; d = LinkedList<Dlg>::GetNext(d))
        d->SetLanguage(language);
}

Dlg* Dlg::FindByLangDB(const LanguageDB* db) {
    // Compares the database in use: a resource working with its external one is not found by its
    // embedded mLangDB.
    for (Dlg* d = GetList().GetHead(); d; d = LinkedList<Dlg>::GetNext(d))
        if (d->GetLangDB() == db)
            return d;
    return nullptr;
}

Handle<Dlg> Dlg::FindLoaded(const DlgObjID& id) {
    for (Dlg* d = GetList().GetHead(); d; d = LinkedList<Dlg>::GetNext(d)) {
        const LanguageDB* const db = d->GetLangDB();
        if (db && (db->mFlags.mFlags & 0x1))
            continue;
        if (d->mDlgObjID == id)
            return Handle<Dlg>(d->mName);
    }
    return Handle<Dlg>();
}

// ---- lookups ----

DlgNode* Dlg::FindNode(const DlgObjID& id) const {
    const auto hit = mpIndexes->mByID.find(id);
    return hit == mpIndexes->mByID.end() ? nullptr : hit->second.get();
}

DlgNode* Dlg::FindNodeByName(const Symbol& name) const {
    const auto hit = mpIndexes->mByName.find(name);
    // AddNode appends, so entry 0 is the node indexed first under the name.
    return hit == mpIndexes->mByName.end() || hit->second.IsEmpty() ? nullptr : hit->second[0].get();
}

bool Dlg::FindOwner(const DlgObjID& childID, DlgNode** outNode, DlgFolder** outFolder) const {
    DlgNode* node = nullptr;
    DlgFolder* folder = nullptr;
    const auto hit = mpIndexes->mOwners.find(childID);
    if (hit != mpIndexes->mOwners.end()) {
        // The owner id is tried as a node first and as a folder only when no node has it. An entry
        // whose owner matches neither leaves both outputs null and answers false.
        node = FindNode(hit->second);
        if (!node)
            folder = FindFolder(hit->second);
    }
    if (outNode)
        *outNode = node;
    if (outFolder)
        *outFolder = folder;
    return node || folder;
}

DlgObjID Dlg::GetOwnerNodeID(const DlgObjID& childID) const {
    DlgNode* node = nullptr;
    FindOwner(childID, &node, nullptr);
    return node ? node->mDlgObjID : DlgObjID::Null();
}

DlgObjID Dlg::GetNodePrevID(const DlgObjID& nodeID) const {
    const DlgNode* const node = FindNode(nodeID);
    return node ? node->mPrev.GetTarget() : DlgObjID::Null();
}

DlgFolder* Dlg::FindFolder(const DlgObjID& id, int* outIndex) const {
    for (int i = 0; i < mFolders.GetSize(); ++i)
        if (mFolders[i]->mDlgObjID == id) {
            if (outIndex)
                *outIndex = i;
            return mFolders[i].get();
        }
    return nullptr;
}

DlgFolder* Dlg::GetFolder(int index) const {
    return index >= 0 && index < mFolders.GetSize() ? mFolders[index].get() : nullptr;
}

// Relies on the owner index: a child that was never entered by SetOwner or RebuildOwnerIndex is
// not found, even if it stands in a set.
DlgChild* Dlg::FindChild(const DlgObjID& childID) const {
    DlgNode* node = nullptr;
    DlgFolder* folder = nullptr;
    if (!FindOwner(childID, &node, &folder))
        return nullptr;
    if (folder)
        return folder->FindChild(childID);
    // FindOwner answered true without a folder, so the node is not null here.
    Set<Ptr<DlgChild>> children;
    node->CollectChildren(children);
    for (const Ptr<DlgChild>& child : children)
        if (child && child->mDlgObjID == childID)
            return child.get();
    return nullptr;
}

// Child names have no index, so this searches node by node; children of folders are not looked at.
DlgChild* Dlg::FindChildByName(const Symbol& name) const {
    for (const Ptr<DlgNode>& node : mNodes)
        if (node->GetClassFlags() & eDlgClassFlag_Container)
            if (DlgChild* const child = node->FindChildByName(name))
                return child;
    return nullptr;
}

LanguageDB* Dlg::GetLangDB() {
    // An external database that cannot be had falls back to the embedded one, so the answer may
    // differ from one call to the next.
    if ((mFlags.mFlags & kDlgFlag_ExternalLangDB) && !mhExternalLangDB.IsEmpty())
        if (LanguageDB* const db = mhExternalLangDB.GetObject())
            return db;
    return &mLangDB;
}

// ---- changes ----

void Dlg::AppendNode(DlgNode* node) {
    if (!node)
        return;
    // The array entry is what Clear deletes through; the indexes only refer to the node. Append a
    // node once, or it would be deleted twice.
    mNodes.PushBack(Ptr<DlgNode>(node));
    AddNode(node);
}

void Dlg::AppendFolder(DlgFolder* folder) {
    if (folder)
        mFolders.PushBack(Ptr<DlgFolder>(folder));
}

void Dlg::AddNode(DlgNode* node) {
    if (!node)
        return;
    // With nodes A and B of the same id and name, indexed in that order, FindNode gives B while
    // FindNodeByName still gives A. The keys are those of this moment: a later change of id or
    // name is not followed here.
    mpIndexes->mByID[node->mDlgObjID] = Ptr<DlgNode>(node);
    mpIndexes->mByName[node->mName].PushBack(Ptr<DlgNode>(node));
}

void Dlg::SetOwner(const DlgObjID& childID, const DlgObjID& ownerID) {
    mpIndexes->mOwners[childID] = ownerID;
}

// The visitor must not add or remove folders, nodes or folder children, because the loops run over
// the live arrays.
void Dlg::ForEachChild(const std::function<void(DlgChild& child, const DlgObjID& ownerID)>& visit) const {
    for (const Ptr<DlgFolder>& folder : mFolders)
        for (const Ptr<DlgChild>& child : folder->mChildren)
            visit(*child, folder->mDlgObjID);
    for (const Ptr<DlgNode>& node : mNodes) {
        if (!(node->GetClassFlags() & eDlgClassFlag_Container))
            continue;
        Set<Ptr<DlgChild>> children;
        node->CollectChildren(children);
        for (const Ptr<DlgChild>& child : children)
            visit(*child, node->mDlgObjID);
    }
}

// Adds and overwrites but removes nothing: call ClearOwnerIndex first when children have gone, or
// their old entries remain.
void Dlg::RebuildOwnerIndex() {
    ForEachChild([this](DlgChild& child, const DlgObjID& ownerID) { SetOwner(child.mDlgObjID, ownerID); });
}

void Dlg::ClearOwnerIndex() {
    mpIndexes->mOwners.clear();
}

void Dlg::Clear(bool clearLangDB) {
    // The indexes go first, so no lookup can reach a node while it is being deleted.
    mpIndexes->mOwners.clear();
    mpIndexes->mByName.clear();
    mpIndexes->mByID.clear();
    // The entries do not delete their nodes themselves, so it is done by hand. Emptying the array
    // afterwards leaves nothing for a second Clear to delete again.
    for (const Ptr<DlgNode>& node : mNodes)
        delete node.get();
    mNodes.Clear();
    for (const Ptr<DlgFolder>& folder : mFolders)
        delete folder.get();
    mFolders.Clear();
    if (clearLangDB)
        GetLangDB()->Clear();
}

void Dlg::SetLanguage(const String& language) {
    if (!(mFlags.mFlags & kDlgFlag_ExternalLangDB))
        return;
    if (!IsPlainLanguageName(language)) {
        ConsoleLine(eConsoleError, kDlgChannel)
            << "the language name \"" << language.View() << "\" is no plain name; " << mName.View()
            << " keeps its texts";
        return;
    }
    // The resource's name must be set by now. "Intro.dlog" with "German" gives
    // "intro_german.landb"; only the last dot counts, and a name without one is kept whole.
    String name = mName;
    const size_t dot = name.FindLast(".");
    if (dot != String::npos)
        name.Erase(dot);
    name.Append("_").Append(language.View()).Append(".").Append(kLangDBExtension);
    name.ToLower();
    // Setting the same language again keeps the present handle and does not ask for the object
    // anew.
    if (!mhExternalLangDB.IsEmpty() && mhExternalLangDB.GetObjectName().EqualsIgnoreCase(name.View()))
        return;
    mhExternalLangDB = Handle<LanguageDB>(name);
    // Asks for the object now rather than at the first text. The result is not needed: if it
    // cannot be had, GetLangDB answers with mLangDB.
    mhExternalLangDB.GetObject();
}

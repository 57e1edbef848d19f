// Fuzz target: the bytes read as a whole Dlg resource (".dlog": its members, its folders and its nodes of
// every kind by class tag) and as a language lookup map (".llm"), in any of the stream forms.
#include "dialog/Dlg.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/LanguageLookupMap.h"
#include "foundation/Set.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/DlgFuzzTypes.h"

namespace {

template <class N> N* Add(Dlg& dlg, const char* id, DlgNode* after) {
    N* const node = new N;
    node->mDlgObjID = DlgObjID(id);
    node->mName = Symbol(id);
    node->OnCreated();
    if (after) {
        after->mNext.SetTarget(node->mDlgObjID);
        node->mPrev.SetTarget(after->mDlgObjID);
    }
    dlg.AppendNode(node);
    return node;
}

} // namespace

// Whatever the bytes, the read ends cleanly; a resource that failed holds nothing, one that read holds no
// more nodes than the file had bytes, and its lookups and walks answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterDlgFuzzTypes();
    Dlg dlg;
    const bool read = FuzzReadObject(data, size, "fuzz.dlog", dlg);
    if (!read && (dlg.mNodes.GetSize() != 0 || dlg.GetNumFolders() != 0))
        FuzzFail("a failed read left nodes or folders behind");
    if (size_t(dlg.mNodes.GetSize()) > size)
        FuzzFail("more nodes than the file held bytes");
    for (const Ptr<DlgNode>& node : dlg.mNodes) {
        if (!dlg.FindNode(node->mDlgObjID))
            FuzzFail("a node read is not indexed");
        dlg.FindChainFirstNode(node->mDlgObjID);
    }
    Set<uint32_t> ids;
    dlg.CollectLangResIDs(ids);
    LanguageLookupMap map;
    const bool mapRead = FuzzReadObject(data, size, "fuzz.llm", map);
    if (!mapRead && !map.mIDSets.IsEmpty())
        FuzzFail("a failed read left sets behind");
    if (size_t(map.mIDSets.GetSize()) > size)
        FuzzFail("more sets than the file held bytes");
    map.FindDlg(0);
    return 0;
}

// A folder child heading start -> exchange (a line) -> choices (two choices, one leading to a sequence
// with an element; a pre- and a post-choice child) -> exit, and a chain of one node of every other kind,
// in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDlgFuzzTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        Dlg dlg;
        dlg.mDlgObjID = DlgObjID("seed");
        dlg.mName = "Seed.dlog";
        auto* const folder = new DlgFolder;
        folder->mDlgObjID = DlgObjID("main");
        auto* const head = new DlgFolderChild;
        head->mDlgObjID = DlgObjID("head");
        head->mLink.SetTarget(DlgObjID("start"));
        folder->AddChild(head);
        dlg.AppendFolder(folder);
        auto* const start = Add<DlgNodeStart>(dlg, "start", nullptr);
        start->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
        start->mPrev.SetTarget(DlgObjID("head"));
        auto* const exchange = Add<DlgNodeExchange>(dlg, "exchange", start);
        DlgLine& line = exchange->GetOrCreateLines()->mLines[1];
        line.miUniqueID = 1;
        line.mLangResProxy.mID = 5;
        exchange->mEntries.PushBack({1, DlgNodeExchange::Entry::eLine});
        auto* const choices = Add<DlgNodeChoices>(dlg, "choices", exchange);
        auto* const choice = new DlgChoice;
        choice->mDlgObjID = DlgObjID("c1");
        choice->mLink.SetTarget(DlgObjID("sequence"));
        choices->mChoices.AddChild(choice);
        choices->mChoices.AddChild(new DlgChoice);
        Add<DlgNodeExit>(dlg, "exit", choices);
        auto* const sequence = Add<DlgNodeSequence>(dlg, "sequence", nullptr);
        sequence->mElements.AddChild(new DlgNodeSequence::Element);
        // One node of every other kind, in a chain of their own, so that the reader meets each kind.
        DlgNode* last = Add<DlgNodeCancelChoices>(dlg, "cancel", nullptr);
        auto* const conditional = Add<DlgNodeConditional>(dlg, "conditional", last);
        conditional->mCases.AddChild(new DlgConditionalCase);
        last = Add<DlgNodeChore>(dlg, "chore", conditional);
        last = Add<DlgNodeIdle>(dlg, "idle", last);
        last = Add<DlgNodeJump>(dlg, "jump", last);
        last = Add<DlgNodeLogic>(dlg, "logic", last);
        last = Add<DlgNodeNotes>(dlg, "notes", last);
        last = Add<DlgNodeScript>(dlg, "script", last);
        auto* const parallel = Add<DlgNodeParallel>(dlg, "parallel", last);
        parallel->mPElements.AddChild(new DlgNodeParallel::PElement);
        last = Add<DlgNodeText>(dlg, "text", parallel);
        auto* const wait = Add<DlgNodeWait>(dlg, "wait", last);
        wait->AddCondition(new DlgConditionTime);
        Add<DlgNodeMarker>(dlg, "marker", wait);
        choices->mPreChoice.AddChild(new DlgChoicesChildPre);
        choices->mPostChoice.AddChild(new DlgChoicesChildPost);
        dlg.RebuildOwnerIndex();
        FuzzAppendSeed(dlg, form, "seed.dlog", out);
        LanguageLookupMap map;
        map.mIDSets.PushBackDefault().mIDRange = {1, 9};
        map.mIDSets[0].mAdditionalIDs.insert(ULong32(20));
        map.mIDSets[0].mhDlg = Handle<Dlg>(String("seed.dlog"));
        FuzzAppendSeed(map, form, "LanguageLookup.llm", out);
    }
}

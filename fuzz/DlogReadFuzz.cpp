// Fuzz target: the bytes read as a whole Dlg resource (".dlog": its members, its folders and its nodes of
// every kind by class tag) and as a language lookup map (".llm"), in any of the stream forms.
#include "dialog/Dlg.h"
#include "dialog/LanguageLookupMap.h"
#include "foundation/Set.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/DlgFuzzTypes.h"
#include "fuzz/support/DlgSeedGraph.h"
#include "fuzz/support/FuzzTarget.h"

// Whatever the bytes, the read ends cleanly; a resource that failed holds nothing, one that read holds no
// more nodes than the file had bytes, and its lookups and walks answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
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

// The seed graph (every node and child kind), and a language lookup map, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDlgFuzzTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        Dlg dlg;
        BuildDlgSeedGraph(dlg);
        FuzzAppendSeed(dlg, form, "seed.dlog", out);
        LanguageLookupMap map;
        map.mIDSets.PushBackDefault().mIDRange = {1, 9};
        map.mIDSets[0].mAdditionalIDs.insert(ULong32(20));
        map.mIDSets[0].mhDlg = Handle<Dlg>(String("seed.dlog"));
        FuzzAppendSeed(map, form, "LanguageLookup.llm", out);
    }
}

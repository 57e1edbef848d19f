// Fuzz target: the bytes read as a Dlg folder (its folder children come through the child set's own
// reader, by class tag, with their visibility data), as a condition set and as the Dlg resource's own
// members, in any of the stream forms.
#include "dialog/Dlg.h"
#include "dialog/DlgCondition.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/logic/LogicMetaTypes.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "lang/LangMetaTypes.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

// Read as a whole: a folder that fails anywhere (its children, its task, its name) stays as it was.
bool ReadWhole(const uint8_t* data, size_t size, DlgFolder& folder) {
    MetaStream s;
    bool read = false;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.dlog", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read))
        read = PerformMetaReadWhole(s, &folder, GetMetaClassDescription<DlgFolder>());
    s.Close();
    return read;
}

void RegisterDlgFolderReadTypes() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
}

} // namespace

// Whatever the bytes, the read ends cleanly; a folder holds no more children than the file had bytes, and
// one that failed to read holds none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterDlgFolderReadTypes();
    {
        DlgFolder folder;
        const bool read = ReadWhole(data, size, folder);
        if (size_t(folder.GetNumChildren()) > size)
            FuzzFail("the folder holds more children than the file held bytes");
        if (!read && folder.GetNumChildren() != 0)
            FuzzFail("a failed read left children behind");
        for (int i = 0; i < folder.GetNumChildren(); ++i)
            if (!folder.GetChild(i) || folder.GetChild(i)->GetTypeID() != DlgFolderChild::kTypeID)
                FuzzFail("a folder child of another kind");
        DlgFolder copy(folder);
        if (copy.GetNumChildren() != folder.GetNumChildren())
            FuzzFail("a copied folder lost children");
    }
    {
        DlgConditionSet conditions;
        const bool read = FuzzReadObject(data, size, "fuzz.dlog", conditions);
        if (size_t(conditions.mConditions.GetSize()) > size)
            FuzzFail("the set holds more conditions than the file held bytes");
        if (!read && !conditions.mConditions.IsEmpty())
            FuzzFail("a failed read left conditions behind");
        const DlgConditionSet copy(conditions);
        if (copy.mConditions.GetSize() != conditions.mConditions.GetSize())
            FuzzFail("a copied set lost conditions");
    }
    Dlg dlg;
    FuzzReadObject(data, size, "fuzz.dlog", dlg);
    return 0;
}

// A folder of three folder children heading chains (one visible by a rule), and a set of each condition
// kind, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDlgFolderReadTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        DlgFolder folder;
        folder.mDlgObjID = DlgObjID("folder");
        folder.mName = Symbol("Main");
        for (const char* id : {"a", "b", "c"}) {
            auto* const child = new DlgFolderChild;
            child->mDlgObjID = DlgObjID(id);
            child->mName = Symbol(id);
            child->mLink = DlgNodeLink(DlgObjID(String(id) + "_first"), 2);
            folder.AddChild(child);
        }
        folder.GetChild(1)->mVisCond.GetRule()->mConditions.mItems[String("A")].mName = "Game Logic";
        folder.GetChild(1)->mVisCond.mbDiesOff = true;
        FuzzAppendSeed(folder, form, "seed.dlog", out);
        DlgConditionSet conditions;
        conditions.AddCondition(new DlgConditionTime);
        conditions.AddCondition(new DlgConditionInput);
        conditions.AddCondition(new DlgConditionRule);
        FuzzAppendSeed(conditions, form, "conditions.dlog", out);
    }
}

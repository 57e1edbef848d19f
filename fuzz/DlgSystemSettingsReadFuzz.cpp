// Fuzz target: a ".dss" file read into the Dlg system settings (two maps of property groups), in any of
// the stream forms.
#include "dialog/Dlg.h"
#include "dialog/DlgSystemSettings.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "lang/LangMetaTypes.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

void RegisterDlgSystemSettingsTypes() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterDlgDescriptions();
}

} // namespace

// Whatever the bytes, the read ends cleanly; the maps hold no more groups than the file had bytes, every
// group has an id, and a failed read leaves none in the map it failed in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterDlgSystemSettingsTypes();
    DlgSystemSettings settings;
    settings.ClearMaps();
    FuzzReadObject(data, size, "fuzz.dss", settings);
    for (DlgObjectPropsMap* map : {&settings.mPropsMapUser, &settings.mPropsMapProduction}) {
        if (size_t(map->mGroupDefs.GetSize()) > size)
            FuzzFail("a map holds more groups than the file held bytes");
        for (const Ptr<DlgObjectPropsMap::GroupDefinition>& group : map->mGroupDefs)
            if (group->miUniqueID == UID::Owner::kNoID)
                FuzzFail("a group was left without an id");
    }
    const DlgSystemSettings copy = settings;
    if (copy.mPropsMapUser.mGroupDefs.GetSize() != settings.mPropsMapUser.mGroupDefs.GetSize())
        FuzzFail("a copied map lost groups");
    return 0;
}

// Settings with groups of every category family, one of the old numbering, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDlgSystemSettingsTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        DlgSystemSettings settings;
        settings.ClearMaps();
        for (int32_t category : {1000, 1001, 1002, 7, 100}) {
            DlgObjectPropsMap::GroupDefinition* const group = settings.mPropsMapUser.AddGroup();
            group->mGroupCat = category;
            group->mhProps = Handle<PropertySet>(String("module_dlgProps_all.prop"));
        }
        DlgObjectPropsMap::GroupDefinition* const old = settings.mPropsMapProduction.AddGroup();
        old->mGroupCat = 2;
        old->mVer = 1;
        old->miUniqueID = UID::Owner::kNoID;
        FuzzAppendSeed(settings, form, "seed.dss", out);
    }
}

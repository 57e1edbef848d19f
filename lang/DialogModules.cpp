// The agent modules of the legacy dialog system.
#include "lang/DialogModules.h"

#include "foundation/String.h"
#include "object/Handle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "script/ScriptTypeGlue.h"

namespace {
// Writes the property files of two dialog modules. The first is built from three empty defaults
// and written on each call; the second is written only when its handle yields no object, so a file
// that loads keeps its keys.
constexpr const char* kDialogModuleFile = "module_dialog.prop";
constexpr const char* kDialogChoiceModuleFile = "module_dialog_choice.prop";
} // namespace

void SetupDialogModule(Agent&, const Handle<PropertySet>&) {}

void CreateDialogModuleProps() {
    PropertySet defaults;
    // The defaults are empty but typed: a handle here, texts below.
    defaults.SetKeyValue(Symbol("Dialog Resource"), Handle<DialogResource>());
    defaults.SetKeyValue(Symbol("Dialog Name"), String());
    defaults.SetKeyValue(Symbol("Dialog Branch"), String());
    WriteModulePropertyFile(kDialogModuleFile, defaults);
}

void LoadDialogChoiceModuleProps() {
    const Handle<PropertySet> existing{String(kDialogChoiceModuleFile)};
    if (existing.GetObject())
        return;
    PropertySet empty;
    WriteModulePropertyFile(kDialogChoiceModuleFile, empty);
}

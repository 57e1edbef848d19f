// The choice presentation set: its parent from the preferences and the default files of the set and of
// the Dlg preferences.
#include "dialog/DlgChoicePresentation.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "object/MetaHandle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "script/LanguageResProxy.h"

class C3Texture;

Handle<PropertySet> GetChoicePresentationProps() {
    return Handle<PropertySet>(String(kChoicePresentationPropsName));
}

void OnChoicePresentationPropertiesChanged() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return;
    // The lookup hands back a pointer to the stored handle, so an inherited value counts as much
    // as one set directly.
    if (const Handle<PropertySet>* const parent =
            prefs->GetKeyValuePtr<Handle<PropertySet>>(kPropKeyChoicePresentationProperties, true))
        SetChoicePresentationParent(*parent);
}

void SetChoicePresentationParent(const Handle<PropertySet>& parent) {
    // Both checks come before the parents are cleared, so a bad handle leaves the current parent
    // in place.
    if (parent.IsEmpty() || !parent.GetObject())
        return;
    PropertySet* const presentation = GetChoicePresentationProps().GetObject();
    if (!presentation)
        return;
    // Adding alone would stack a parent at each preference change, and keys of an earlier one
    // could still be found.
    presentation->ClearParents();
    presentation->AddParent(parent);
}

bool CreateChoicePresentationModuleProps() {
    PropertySet defaults;
    // OfferChoices imports this set's keys into the collector's template, so even an empty value
    // matters: it puts the key there with its type.
    defaults.SetKeyValue(Symbol(kChoiceDisplayTextKey), LanguageResProxy());
    defaults.SetKeyValue(Symbol(kChoiceIconKey), Handle<C3Texture>());
    return WriteModulePropertyFile(kChoicePresentationPropsName, defaults);
}

bool CreateDlgPreferenceFile() {
    PropertySet defaults;
    defaults.SetKeyValue(kPropKeyDialogDebuggingMode, false);
    // While this stays empty, the change callback stops at SetChoicePresentationParent's first
    // check.
    defaults.SetKeyValue(kPropKeyChoicePresentationProperties, Handle<PropertySet>());
    defaults.SetKeyValue(kPropKeyEnableDialogSystem20, false);
    return WriteDefaultPropertyFile(kPreferencePropsFolder, kDlgPreferencesName, defaults);
}

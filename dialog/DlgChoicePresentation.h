// The choice presentation set (how an offered choice shows itself: its text and icon), the preference
// that gives it its parent, and the writers of its default file and of the Dlg preference defaults.
#pragma once
#include "object/Handle.h"

class PropertySet;

inline constexpr const char* kChoicePresentationPropsName = "module_dlg_choice_presentation.prop";
inline constexpr const char* kDlgPreferencesName = "prefs_dlg.prop";
// The keys of the presentation set: a LanguageResProxy and a Handle<C3Texture>.
inline constexpr const char* kChoiceDisplayTextKey = "Choice Display Text";
inline constexpr const char* kChoiceIconKey = "Choice Icon";

// The set by name; it loads on first use.
Handle<PropertySet> GetChoicePresentationProps();
// The key callback of "Choice Presentation Properties": the value of the engine's preference set (its
// parents searched too) becomes the presentation set's only parent. A missing key, a value of another
// type, an empty handle or a set that cannot be loaded changes nothing.
void OnChoicePresentationPropertiesChanged();
// The presentation set's parents are replaced by `parent`; an empty handle, or a set (either) that
// cannot be loaded, changes nothing.
void SetChoicePresentationParent(const Handle<PropertySet>& parent);

// Authoring steps: "module_dlg_choice_presentation.prop" in the module folder ("Choice Display Text" no
// text, "Choice Icon" empty) and "prefs_dlg.prop" in the preference folder ("Dialog Debugging Mode"
// false, "Choice Presentation Properties" empty, "Enable Dialog System 2.0" false). False when the file
// could not be written.
bool CreateChoicePresentationModuleProps();
bool CreateDlgPreferenceFile();

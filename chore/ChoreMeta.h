// The chore library's type descriptions built at start-up.
#pragma once

// Builds the descriptions of Chore, StyleGuide, StyleGuideRef and ActingOverridablePropOwner and the
// handles' (Handle<Chore>, Handle<StyleGuide>), so that names with the extensions "chore" and "style" load
// through the object cache; and those of the agent rows, resources and their blocks, palette classes and
// groups, with the arrays of pointers that hold them.
void RegisterChoreDescriptions();

// Whether the texts shown to the player lose their director's comments.
#include "lang/DirectorsComments.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "object/PropertySet.h"

bool ShouldStripDirectorsComments() {
    bool strip = true;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyStripDirectorsComments, strip);
    return strip;
}

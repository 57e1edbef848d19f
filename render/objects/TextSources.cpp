// TextSources: the lookup order of a text object's dialog sources.
#include "render/objects/TextSources.h"

// Both lookups start null, and a null one is skipped, so with neither installed every source
// resolves to the empty string.
TextSourceHooks gTextSourceHooks;

std::string ResolveTextSource(const TextSource& source) {
    std::string text;
    if (!source.mDialogResource.empty() && gTextSourceHooks.FindDialogText) {
        const TextSourceLookup found =
            gTextSourceHooks.FindDialogText(source.mDialogResource, source.mDialogTextName, text);
        if (found != TextSourceLookup::eNotLoaded) {
            // Whatever a failed lookup wrote is dropped here, so ChooseDisplayText falls back to
            // the object's own string.
            return found == TextSourceLookup::eFound ? text : std::string();
        }
        // The next lookup gets the same string, so leftovers are cleared first.
        text.clear();
    }
    if (!source.mDlg.empty() && !source.mDlgNodeName.empty() && gTextSourceHooks.FindDlgNodeText &&
        gTextSourceHooks.FindDlgNodeText(source.mDlg, source.mDlgNodeName, text) ==
            TextSourceLookup::eFound) {
        return text;
    }
    return std::string();
}

// A legacy dialog resource's named text for text render objects.
#include "dialog/DialogTextLookup.h"

#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "foundation/String.h"
#include "object/Handle.h"

// `text` is written only with eFound; on the other two answers the caller's string keeps what it
// held.
TextSourceLookup FindDialogResourceText(std::string_view resource, std::string_view textName,
                                        std::string& text) {
    const Handle<DialogResource> handle{String(std::string(resource))};
    // The empty handle is sorted out before GetObject, so it ends in the same eNotLoaded as a
    // resource that cannot be had.
    DialogResource* const object = handle.IsEmpty() ? nullptr : handle.GetObject();
    if (!object)
        return TextSourceLookup::eNotLoaded;
    const Ptr<DialogText> found = object->FindTextByName(String(std::string(textName)));
    if (!found)
        return TextSourceLookup::eNotFound;
    text = found->GetText(true, true).c_str();
    return TextSourceLookup::eFound;
}

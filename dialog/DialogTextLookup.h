// The text a text render object shows from a legacy dialog resource: the resource's text of a name.
#pragma once
#include <string>
#include <string_view>

#include "render/objects/TextSources.h"

// The text named `textName` among the resource's top-level texts (case ignored), read through its
// language proxy from the current database and stripped of bracketed markup. Not loaded when the
// resource cannot be had; not found when it has no text of that name.
TextSourceLookup FindDialogResourceText(std::string_view resource, std::string_view textName,
                                        std::string& text);

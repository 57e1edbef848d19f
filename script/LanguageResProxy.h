// LanguageResProxy: a reference to a line of the newer language system by its id (0: none). Its text,
// speaker prefix and flags in the current language come from the language library, through the script
// host's seam; scripts see the proxy as its text.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

class String;

class LanguageResProxy {
public:
    // The line's text, prefix and "mFlags"; empty (0) for id 0 and for an id without line.
    String GetCurrentText() const;
    String GetCurrentPrefix() const;
    uint32_t GetFlags() const;

    uint32_t mID = 0;
};

// "class LanguageResProxy", 4 bytes: the member "mID" (unsigned long), operations 15 (the default member
// check, answered with success) and 23 (the current text).
template <> MetaClassDescription* GetMetaClassDescription<LanguageResProxy>();

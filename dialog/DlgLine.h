// The line store of exchange nodes: DlgLine (a line's id and the language resource that holds its text,
// speaker and voice) and DlgLineCollection (one node's lines by id, with the generator of their ids).
#pragma once
#include <cstdint>

#include "foundation/Map.h"
#include "foundation/UID.h"
#include "script/LanguageResProxy.h"

// A plain value: copying copies the id and the proxy.
class DlgLine : public UID::Owner {
public:
    LanguageResProxy mLangResProxy;
};

// Owned by its exchange node; a copy holds copies of the lines.
class DlgLineCollection : public UID::Generator {
public:
    // The line stored under the id; null when there is none.
    DlgLine* FindLine(int32_t id);
    // Erases every line; the generator starts again at 1.
    void Clear();

    Map<int32_t, DlgLine> mLines;
};

// "class DlgLine": "Baseclass_UID::Owner", "mLangResProxy"; equal when the ids and the proxies' ids are.
template <> MetaClassDescription* GetMetaClassDescription<DlgLine>();
// "class DlgLineCollection": "Baseclass_UID::Generator", "mLines" (Map<int, DlgLine>: a count, then each
// key and line in ascending key order; a key read twice keeps the line read last).
template <> MetaClassDescription* GetMetaClassDescription<DlgLineCollection>();

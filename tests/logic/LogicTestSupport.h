// Test helpers of the logic library: a bare engine (object cache and engine preferences) with the
// logic library's descriptions, named sets made in memory, items built from a short key list, and
// streams written into and read from bytes under a file name.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameEngine.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "game/logic/GameLogic.h"
#include "game/logic/LogicGroup.h"
#include "game/logic/LogicMetaTypes.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace logictest {

using Bytes = std::vector<uint8_t>;
using Item = LogicGroup::LogicItem;

// A bare engine for one test: its object cache holds the sets, its preferences are empty. The
// game-logic handle is emptied at the end.
struct LogicWorld {
    GameEngine* mpEngine;
    LogicWorld() {
        RegisterMetaClassDescriptions();
        RegisterLogicMetaClassDescriptions();
        mpEngine = GameEngine::CreateBare();
        EXPECT_NE(mpEngine, nullptr);
    }
    ~LogicWorld() {
        GameLogic::Release();
        GameEngine::DestroyBare();
    }
    // A set made in memory and registered under the name.
    static Handle<PropertySet> AddSet(const char* name) {
        auto* const set = new PropertySet;
        return Handle<PropertySet>(
            ObjCacheManager::Get()->AddObject(String(name), set, GetMetaClassDescription<PropertySet>()));
    }
};

// One key of an item: its stored value, comparison code, negation and action code. A key whose code or
// action is left at -1 gets no entry in that list (so it takes the default).
struct KeyCase {
    const char* mpKey;
    int32_t mValue;
    int32_t mComparison = -1;
    bool mbNegate = false;
    int32_t mAction = -1;
};

inline Item MakeItem(const char* setName, std::initializer_list<KeyCase> keys) {
    Item item;
    item.mName = String(setName);
    for (const KeyCase& k : keys) {
        const Symbol key(k.mpKey);
        item.SetKeyValue(key, k.mValue);
        if (k.mComparison >= 0)
            item.mKeyComparisonList[key] = k.mComparison;
        if (k.mbNegate)
            item.mKeyNegateList[key] = true;
        if (k.mAction >= 0)
            item.mKeyActionList[key] = k.mAction;
    }
    return item;
}

// The group with the items under the keys "A", "B", ... in that order.
inline LogicGroup MakeGroup(int32_t op, std::initializer_list<Item> items) {
    LogicGroup group(op, LogicGroup::kTypeConditions);
    char name[2] = {'A', 0};
    for (const Item& item : items) {
        group.mItems[String(name)] = item;
        ++name[0];
    }
    return group;
}

// Both sets hold the same own keys with equal values of the same types.
inline bool SameOwnKeys(PropertySet& a, PropertySet& b) {
    Set<Symbol> keysA, keysB;
    a.GetKeys(keysA, false);
    b.GetKeys(keysB, false);
    if (keysA != keysB)
        return false;
    for (const Symbol& key : keysA) {
        MetaClassDescription* const type = a.GetKeyType(key);
        if (type != b.GetKeyType(key))
            return false;
        MetaEquivalence equal;
        equal.mpOther = b.GetKeyValuePtr(key, false);
        RunMetaOperation(a.GetKeyValuePtr(key, false), type, nullptr, eMetaOp_Equivalence, &equal);
        if (!equal.mbEqual)
            return false;
    }
    return true;
}

// Writes the object through its description into bytes under the file name (plain unless told).
template <class T>
Bytes Write(T& object, const char* fileName, bool enciphered = false, bool compressed = false) {
    Bytes bytes;
    MetaStream s;
    EXPECT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(fileName, &bytes),
                                MetaStream::eMetaStream_Write, 0, compressed));
    s.SetWriteEnciphered(enciphered);
    EXPECT_TRUE(PerformMetaSerialize(s, &object, GetMetaClassDescription<T>()));
    EXPECT_TRUE(s.Close());
    return bytes;
}

// Reads the object from the bytes as a file of that name; false when the stream failed.
template <class T> bool Read(const Bytes& bytes, const char* fileName, T& object) {
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(fileName, bytes),
                         MetaStream::eMetaStream_Read))
        return false;
    const bool ok = PerformMetaSerialize(s, &object, GetMetaClassDescription<T>());
    s.Close();
    return ok;
}

} // namespace logictest

// Test helpers of the dialog library: a game folder with an object cache, the descriptions of every
// library the elements hold, a current language database, and small resources built in memory.
#pragma once
#include <cstdint>

#include <gtest/gtest.h>

#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogResource.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Rule.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/logic/LogicTestSupport.h"

namespace dialogtest {

// The current database "english.langdb" holds lines 1 "Hello [smiles] there", 2 "Goodbye" and 3 "".
struct DialogWorld : cvtest::LangWorld {
    DialogWorld() {
        RegisterLogicMetaClassDescriptions();
        RegisterChoreDescriptions();
        RegisterDialogDescriptions();
        LanguageDatabase database;
        database.mLanguageResources[1] = cvtest::MakeLine(1, "Hello [smiles] there");
        database.mLanguageResources[2] = cvtest::MakeLine(2, "Goodbye");
        database.mLanguageResources[3] = cvtest::MakeLine(3, "");
        EXPECT_TRUE(WriteObject("english.langdb", database));
        EXPECT_TRUE(LanguageDatabase::MakeCurrent(String("english.langdb")));
    }
    // A chore held in memory by the cache under the name.
    static Handle<Chore> AddChore(const char* name) {
        return Handle<Chore>(
            ObjCacheManager::Get()->AddObject(String(name), new Chore, GetMetaClassDescription<Chore>()));
    }
};

inline LanguageResourceProxy Proxy(int32_t id) {
    LanguageResourceProxy proxy;
    proxy.mLangID = id;
    return proxy;
}

// A rule whose conditions test "visited" == 1 on the rule's target set.
inline void GiveRule(DialogBase& element) {
    element.GetRule()->mConditions.mItems[String("A")] = logictest::MakeItem("Game Logic", {{"visited", 1}});
}

// An exchange of the resource with a line for each language id, listed by the item.
inline Ptr<DialogExchange> AddExchange(DialogResource& resource, DialogItem& item,
                                       std::initializer_list<int32_t> langIDs) {
    Ptr<DialogExchange> exchange;
    item.mExchanges.PushBack(resource.CreateExchange(&exchange));
    for (const int32_t langID : langIDs) {
        Ptr<DialogLine> line;
        exchange->AddLineElem(resource.CreateLine(&line));
        line->mLangResProxy = Proxy(langID);
    }
    return exchange;
}

} // namespace dialogtest

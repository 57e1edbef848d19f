// The world the script fuzz targets call into: an open "street.scene" holding the agent "hero", a
// one-second "walk.anm" and a "greet.chore" that plays it on the hero (and names an absent "Guard").
#pragma once
#include "anim/Animation.h"
#include "chore/Chore.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

// Made in the engine's order: the script state exists before the scene opens and makes its agents.
// Answers the script state, with the hero checked to be recognised by the script functions.
inline lua_State* OpenScriptFuzzStreet(ObjCacheManager& cache) {
    ScriptManager::Initialize();
    Scene* const street = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    street->SetName(String("street.scene"));
    cache.AddObject(String("street.scene"), street, GetMetaClassDescription<Scene>());
    cache.AddObject(String("hero.prop"), new PropertySet(), GetMetaClassDescription<PropertySet>());
    auto* const walk = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
    walk->mName = Symbol("walk");
    walk->mLength = 1.0f;
    cache.AddObject(String("walk.anm"), walk, GetMetaClassDescription<Animation>());
    auto* const greet = static_cast<Chore*>(GetMetaClassDescription<Chore>()->New());
    greet->mName = "greet.chore";
    greet->mLength = 1.5f;
    greet->GetAgent(greet->AddAgent(String("hero")))->AddResource(greet->AddResource(String("walk.anm")));
    greet->AddAgent(String("Guard"));
    cache.AddObject(String("greet.chore"), greet, GetMetaClassDescription<Chore>());
    street->Open();
    street->CreateAgent(String("hero"), Handle<PropertySet>(String("hero.prop")), Vector3(), Quaternion(),
                        false);
    lua_State* const L = ScriptManager::GetState();
    RequireScriptAgent(L, "hero");
    return L;
}

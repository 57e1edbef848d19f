// A script state with an object cache and described stand-ins of the engine types scripts reach
// (resources of the types Animation, Chore and Scene, an Agent, an AnimOrChore, a LanguageResProxy), for
// the tests of value conversion, resources, property sets, containers and script callbacks.
#pragma once
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "tests/script/ScriptHostFixture.h"

#include <string>

struct lua_State;

namespace cvtest {

struct TestAnimation {
    int32_t mValue = 0;
};
struct TestChore {
    int32_t mValue = 0;
};
struct TestScene {
    int32_t mValue = 0;
};
struct TestAgent {
    TestScene* mpScene = nullptr;
};
struct TestAnimOrChore {
    Handle<TestAnimation> mhAnim;
    Handle<TestChore> mhChore;
};
struct TestLanguageResProxy {
    int32_t mID = 0;
};
// An engine object of no particular kind.
struct TestThing {
    int32_t mValue = 0;
};

inline int LanguageResProxyText(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    *static_cast<String*>(ud) = "line " + String(static_cast<TestLanguageResProxy*>(obj)->mID);
    return 1;
}

} // namespace cvtest

template <> struct MetaTypeTable<cvtest::TestAnimation> {
    static constexpr const char* kName = "class Animation";
    static constexpr const char* kExtension = "anm";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestAnimation::mValue>("mValue")};
};
template <> struct MetaTypeTable<cvtest::TestChore> {
    static constexpr const char* kName = "class Chore";
    static constexpr const char* kExtension = "chore";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestChore::mValue>("mValue")};
};
template <> struct MetaTypeTable<cvtest::TestScene> {
    static constexpr const char* kName = "class Scene";
    static constexpr const char* kExtension = "scene";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestScene::mValue>("mValue")};
};
template <> struct MetaTypeTable<cvtest::TestAgent> { static constexpr const char* kName = "class Agent"; };
template <> struct MetaTypeTable<cvtest::TestAnimOrChore> {
    static constexpr const char* kName = "class AnimOrChore";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&cvtest::TestAnimOrChore::mhAnim>("mhAnim"),
        MetaMember<&cvtest::TestAnimOrChore::mhChore>("mhChore"),
    };
};
template <> struct MetaTypeTable<cvtest::TestLanguageResProxy> {
    static constexpr const char* kName = "class LanguageResProxy";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_ToString, cvtest::LanguageResProxyText}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestLanguageResProxy::mID>("mID")};
};
template <> struct MetaTypeTable<cvtest::TestThing> {
    static constexpr const char* kName = "struct TestThing";
};

namespace cvtest {

class ScriptValueTest : public ScriptHostTest {
protected:
    ScriptValueTest();
    ~ScriptValueTest() override;

    // Evaluates an expression and leaves its value on top of the main state; answers its index.
    int Push(const std::string& expression);
    // A resource registered in the cache with an object made of its type (loaded).
    template <class T> HandleObjectInfo* AddResource(const char* name) {
        MetaClassDescription* const type = GetMetaClassDescription<T>();
        return mCache.AddObject(String(name), type->New(), type);
    }
    // A property set registered in the cache under the name.
    PropertySet* AddPropertySet(const char* name);
    // Pushes the script object of the engine object and stores its table in a global.
    void Expose(void* object, MetaClassDescription* type, const char* global);
    // The script object a global's table carries.
    ScriptObject* ObjectOf(const char* global);

    lua_State* L = nullptr;
    ObjCacheManager mCache;
};

} // namespace cvtest

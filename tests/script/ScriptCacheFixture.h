// A script state with an object cache, for the tests of value conversion, resources, property sets,
// containers and script callbacks. It describes no engine type of its own beyond a neutral TestThing, so
// executables that link the real scene, chore and animation types can build on it without a second
// description claiming their names or extensions.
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

// An engine object of no particular kind.
struct TestThing {
    int32_t mValue = 0;
};

} // namespace cvtest

template <> struct MetaTypeTable<cvtest::TestThing> {
    static constexpr const char* kName = "struct TestThing";
};

namespace cvtest {

class ScriptCacheTest : public ScriptHostTest {
protected:
    ScriptCacheTest();
    ~ScriptCacheTest() override;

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

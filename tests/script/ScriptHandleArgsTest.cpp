// Resources named by scripts: a name gets the type's extension and names a cache entry; a script object
// counts only when it stands for an entry of the type asked for; anything else (a forged table, an
// agent, a symbol, an entry of another type) gives an empty handle and a report, never a crash.
#include "tests/script/ScriptValueFixture.h"

#include "foundation/DCArray.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptTypeGlue.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

using cvtest::ScriptValueTest;

namespace {

// The legacy dialog system's resource, as its owner will describe it.
struct TestDialogResource {
    int32_t mValue = 0;
};

} // namespace

template <> struct MetaTypeTable<TestDialogResource> {
    static constexpr const char* kName = "class DialogResource";
    static constexpr const char* kExtension = "dlg";
};

namespace {

class ScriptHandles : public ScriptValueTest {
protected:
    ScriptHandles() {
        mpChore = AddResource<cvtest::TestChore>("hero.chore");
        mpAnimation = AddResource<cvtest::TestAnimation>("walk.anm");
        Expose(mpChore, GetMetaClassDescription<HandleObjectInfo>(), "chore");
        Expose(mpAnimation, GetMetaClassDescription<HandleObjectInfo>(), "animation");
        Expose(&mAgent, GetMetaClassDescription<cvtest::TestAgent>(), "agent");
        Expose(&mThing, GetMetaClassDescription<cvtest::TestThing>(), "thing");
        const Symbol symbol("hero.chore");
        Ptr<ScriptObject> used;
        ScriptManager::PushValue(used, L, &symbol, GetMetaClassDescription<Symbol>());
        lua_setglobal(L, "symbol");
    }
    ~ScriptHandles() override { gScriptHostSeams = ScriptHostSeams{}; }

    HandleObjectInfo* mpChore = nullptr;
    HandleObjectInfo* mpAnimation = nullptr;
    cvtest::TestAgent mAgent;
    cvtest::TestThing mThing;
};

} // namespace

// Names take the type's extension in place of their own; a number is read as its text; the script
// object of an entry of the type names that same entry. A name whose entry is of another type names
// nothing, and names are never reported.
TEST_F(ScriptHandles, ChoreHandles) {
    AddResource<cvtest::TestAnimation>("odd.chore");
    struct Case {
        const char* expression;
        const char* name; // the entry's name; null: an empty handle
        size_t reports;
    };
    const Case cases[] = {
        {"'hero'", "hero.chore", 0},
        {"'hero.anm'", "hero.chore", 0},
        {"'Hero.CHORE'", "hero.chore", 0},
        {"5", "5.chore", 0},
        // The empty name names nothing: no ".chore" entry is made for it, and it is not reported.
        {"''", nullptr, 0},
        {"'odd'", nullptr, 0},
        {"'odd.anm'", nullptr, 0},
        {"chore", "hero.chore", 0},
        {"nil", nullptr, 0},
        {"animation", nullptr, 1},
        {"agent", nullptr, 1},
        {"thing", nullptr, 1},
        {"symbol", nullptr, 1},
        {"{}", nullptr, 1},
        {"{__ScriptObject = newproxy()}", nullptr, 1},
        {"{__ScriptObject = getmetatable(chore) or io.stdout}", nullptr, 1},
        {"true", nullptr, 1},
    };
    for (const Case& c : cases) {
        TakeLines();
        const Handle<cvtest::TestChore> handle = ScriptArgToHandle<cvtest::TestChore>(L, Push(c.expression));
        if (c.name) {
            ASSERT_FALSE(handle.IsEmpty()) << c.expression;
            EXPECT_EQ(handle.GetObjectName(), c.name) << c.expression;
            EXPECT_EQ(handle.GetTypeDescription(), GetMetaClassDescription<cvtest::TestChore>())
                << c.expression;
        } else {
            EXPECT_TRUE(handle.IsEmpty()) << c.expression;
        }
        EXPECT_EQ(TakeReports("ScriptError").size(), c.reports) << c.expression;
        lua_settop(L, 0);
    }
    EXPECT_EQ(ScriptArgToHandle<cvtest::TestChore>(L, Push("chore")).GetObject()->mValue, 0);
}

// A forged table whose "__ScriptObject" holds the userdata of another object's table, or a script
// object whose engine object is something else, is never read as a cache entry.
TEST_F(ScriptHandles, ForgedObjectsGiveEmptyHandles) {
    Eval("forged = {__ScriptObject = rawget(thing, '__ScriptObject')}");
    Eval("borrowed = {__ScriptObject = rawget(agent, '__ScriptObject')}");
    for (const char* global : {"forged", "borrowed", "thing", "agent"}) {
        TakeLines();
        HandleBase handle;
        EXPECT_FALSE(ScriptArgToHandle(handle, L, Push(global), GetMetaClassDescription<cvtest::TestChore>()))
            << global;
        EXPECT_TRUE(handle.IsEmpty()) << global;
        EXPECT_TRUE(ScriptArgToHandleInfo(L, Push(global)) == nullptr) << global;
        EXPECT_FALSE(TakeReports("ScriptError").empty()) << global;
        lua_settop(L, 0);
    }
}

// By extension, and for the property set type every script function names: the number 5 names "5.prop".
// A name for an extension no type registers names nothing, quietly, as names are never reported.
TEST_F(ScriptHandles, ByExtensionAndPropertySets) {
    HandleBase handle;
    EXPECT_TRUE(ScriptArgToHandleByExtension(handle, L, Push("'run'"), "anm"));
    EXPECT_EQ(handle.GetObjectName(), "run.anm");
    EXPECT_TRUE(ScriptArgToHandleByExtension(handle, L, Push("animation"), "anm"));
    EXPECT_EQ(handle.GetHandleObjectInfo(), mpAnimation);
    EXPECT_FALSE(ScriptArgToHandleByExtension(handle, L, Push("chore"), "anm"));
    TakeLines();
    EXPECT_FALSE(ScriptArgToHandleByExtension(handle, L, Push("'x'"), "unknownext"));
    EXPECT_TRUE(handle.IsEmpty());
    EXPECT_EQ(TakeReports("ScriptError").size(), 0u);

    const Handle<PropertySet> props = ScriptArgToHandle<PropertySet>(L, Push("5"));
    EXPECT_EQ(props.GetObjectName(), "5.prop");
}

// Untyped: a name's extension picks the type; any entry's script object gives its entry.
TEST_F(ScriptHandles, UntypedResources) {
    struct Case {
        const char* expression;
        HandleObjectInfo* entry;
    };
    const Case cases[] = {{"chore", mpChore},
                          {"animation", mpAnimation},
                          {"'walk.anm'", mpAnimation},
                          {"agent", nullptr},
                          {"{}", nullptr},
                          {"nil", nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptArgToHandleInfo(L, Push(c.expression)).get(), c.entry) << c.expression;
        EXPECT_EQ(ScriptArgToHandleBase(L, -1).GetHandleObjectInfo(), c.entry) << c.expression;
        lua_settop(L, 0);
    }
    // A name of no known type gives the cache's null record.
    const Ptr<HandleObjectInfo> none = ScriptArgToHandleInfo(L, Push("'file.nothing'"));
    EXPECT_EQ(none.get(), mCache.GetNullObject());
}

// A scene by name or object, loaded on demand; an agent gives its scene; anything else null.
TEST_F(ScriptHandles, Scenes) {
    HandleObjectInfo* const sceneEntry = AddResource<cvtest::TestScene>("street.scene");
    auto* const scene = static_cast<cvtest::TestScene*>(sceneEntry->mpObject);
    Expose(sceneEntry, GetMetaClassDescription<HandleObjectInfo>(), "scene");
    mAgent.mpScene = scene;
    gScriptHostSeams.AgentGetScene = [](void* agent) {
        return reinterpret_cast<Scene*>(static_cast<cvtest::TestAgent*>(agent)->mpScene);
    };
    struct Case {
        const char* expression;
        void* scene;
    };
    const Case cases[] = {{"'street'", scene}, {"scene", scene}, {"agent", scene},  {"'nowhere'", nullptr},
                          {"chore", nullptr},  {"nil", nullptr}, {"thing", nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<void*>(ScriptArgToScene(L, Push(c.expression))), c.scene) << c.expression;
        lua_settop(L, 0);
    }
    mAgent.mpScene = nullptr;
    EXPECT_EQ(ScriptArgToScene(L, Push("agent")), nullptr);
}

// The script objects of agents and containers are typed so that scripts and the resolvers tell them.
TEST_F(ScriptHandles, AgentAndContainerObjects) {
    const Ptr<ScriptObject> agent = ScriptObjectFromAgent(reinterpret_cast<Agent*>(&mAgent));
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetTypeName(), "Agent");
    EXPECT_EQ(agent, ScriptManager::FindScriptObject(&mAgent));
    DCArray<int32_t> numbers;
    const Ptr<ScriptObject> container = ScriptObjectFromContainer(&numbers);
    EXPECT_EQ(container->GetObjectDescription(), GetMetaClassDescription<ContainerInterface>());
}

// Handle<DialogResource>, built by the script host: the typed-handle pattern, and a computed value made
// by the handle maker every handle type shares (the animation library installs it), with this type.
TEST(ScriptTypeGlue, DialogResourceHandle) {
    MetaClassDescription* const type = GetMetaClassDescription<Handle<DialogResource>>();
    EXPECT_EQ(type->GetTypeName(), "Handle<DialogResource>");
    EXPECT_EQ(type->mFlags & 0x20004u, 0x20004u);
    ASSERT_NE(type->mpFirstMember, nullptr);
    EXPECT_STREQ(type->mpFirstMember->mpName, "Baseclass_HandleBase");
    for (int id : {20, 15, 9, 6, 13, 24, 48, 10, 54})
        EXPECT_NE(type->GetOperation(id), nullptr) << id;
    static MetaClassDescription* sAskedFor = nullptr;
    SetHandleComputedValueMaker([](void*, MetaClassDescription* handleType, void*) {
        sAskedFor = handleType;
        return int(eMetaOp_Succeed);
    });
    Handle<DialogResource> handle;
    EXPECT_EQ(RunMetaOperation(&handle, type, nullptr, eMetaOp_CreateComputedValue, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(sAskedFor, type);
    SetHandleComputedValueMaker(nullptr);
    EXPECT_EQ(RunMetaOperation(&handle, type, nullptr, eMetaOp_CreateComputedValue, nullptr), eMetaOp_Fail);
}

// A name converted into a Handle<DialogResource> names exactly that entry with the type DialogResource,
// whatever its extension.
TEST_F(ScriptHandles, DialogResourceNamesKeepTheirExtension) {
    MetaClassDescription* const dialogType = GetMetaClassDescription<TestDialogResource>();
    struct Case {
        const char* name;
    };
    for (const Case c : {Case{"intro"}, Case{"intro.chore"}, Case{"outro.dlg"}}) {
        Handle<DialogResource> handle;
        const String name(c.name);
        MetaConvertFrom from;
        from.mpFromObject = &name;
        from.mpFromDesc = GetMetaClassDescription<String>();
        EXPECT_EQ(RunMetaOperation(&handle, GetMetaClassDescription<Handle<DialogResource>>(), nullptr,
                                   eMetaOp_ConvertFrom, &from),
                  eMetaOp_Succeed)
            << c.name;
        ASSERT_FALSE(handle.IsEmpty()) << c.name;
        EXPECT_EQ(handle.GetObjectName(), c.name);
        EXPECT_EQ(handle.GetTypeDescription(), dialogType) << c.name;
    }
}

// The extension in force: the type's own, one the caller forces in its place, or none, when the name
// stays as the script gave it; the same entry always reaches scripts as the same object.
TEST_F(ScriptHandles, ExtensionModes) {
    struct Case {
        const char* expression;
        const char* extension; // null: none forced
        const char* name;      // the entry's name; null: an empty handle
    };
    const Case cases[] = {
        {"'hero'", "anm2", "hero.anm2"},
        {"'hero.chore'", "anm2", "hero.anm2"},
        {"'theme.wav'", nullptr, "theme.wav"},
        {"'theme'", nullptr, "theme"},
        {"7", nullptr, "7"},
        {"''", nullptr, nullptr},
        {"''", "anm2", nullptr},
        {"'dir/theme.wav'", nullptr, "dir/theme.wav"},
        {"chore", nullptr, "hero.chore"},
        {"nil", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        HandleBase handle;
        ScriptArgToHandleWithExtension(handle, L, Push(c.expression),
                                       GetMetaClassDescription<cvtest::TestChore>(), c.extension);
        if (c.name)
            EXPECT_EQ(handle.GetObjectName(), c.name) << c.expression;
        else
            EXPECT_TRUE(handle.IsEmpty()) << c.expression;
        lua_settop(L, 0);
    }
    const HandleBase chore(mpChore);
    const Ptr<ScriptObject> first = ScriptObjectFromHandle(chore);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(ScriptObjectFromHandle(chore), first);
    EXPECT_EQ(ScriptObjectFromHandle(HandleBase()), nullptr);
}

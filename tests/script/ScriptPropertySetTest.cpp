// Property sets seen from scripts: keys read with field syntax (the parents' too), values written by
// the key's type with its rules, keys that scripts cannot make, and the marks a written set gets.
#include "tests/script/ScriptValueFixture.h"

#include "foundation/Callbacks.h"
#include "foundation/Color.h"
#include "foundation/Polar.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "script/LUAFunction.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptProperties.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

#include <limits>
#include <vector>

using cvtest::ScriptValueTest;

namespace {

class ScriptPropertySets : public ScriptValueTest {
protected:
    ScriptPropertySets() {
        mpParent = AddPropertySet("parent.prop");
        mpSet = AddPropertySet("hero.prop");
        EXPECT_TRUE(mpSet->AddParent(mpParent->GetHandle()));
        Expose(mpSet->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "props");
    }
    ~ScriptPropertySets() override { gScriptHostSeams = ScriptHostSeams{}; }

    template <class T> T Value(const char* key) {
        T value{};
        EXPECT_TRUE(mpSet->GetKeyValue<T>(Symbol(key), value)) << key;
        return value;
    }

    PropertySet* mpParent = nullptr;
    PropertySet* mpSet = nullptr;
};

} // namespace

// Keys read with field syntax (blanks through brackets), the parents' keys included; a missing key and
// a key that names nothing give nil.
TEST_F(ScriptPropertySets, ReadKeys) {
    mpSet->SetKeyValue<int32_t>(Symbol("Walk Speed"), 12);
    mpSet->SetKeyValue<String>(Symbol("Name"), String("Hero"));
    mpParent->SetKeyValue<Vector3>(Symbol("Offset"), Vector3(1, 2, 3));
    mpParent->SetKeyValue<bool>(Symbol("Visible"), true);
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"props['Walk Speed']", "12"}, {"props['walk speed']", "12"},
        {"props.Name", "Hero"},        {"props.Offset.x .. props.Offset.y .. props.Offset.z", "123"},
        {"props.Visible", "true"},     {"props.Missing", "nil"},
        {"props[5]", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.expression), c.result) << c.expression;
}

// Numbers take the key's type (a float key as a float, an int key truncated toward zero and clamped to
// its range, a String key as text); booleans make a bool key whatever the key was; a NaN never reaches
// an int key.
TEST_F(ScriptPropertySets, NumbersAndBooleans) {
    mpSet->SetKeyValue<int32_t>(Symbol("Count"), 0);
    mpSet->SetKeyValue<float>(Symbol("Speed"), 0);
    mpSet->SetKeyValue<String>(Symbol("Label"), String());
    mpSet->SetKeyValue<Vector3>(Symbol("Offset"), Vector3(1, 1, 1));
    struct Case {
        const char* assignment;
        const char* key;
        const char* readBack;
    };
    const Case cases[] = {
        {"props.Count = 2.9", "Count", "2"},           {"props.Count = -2.9", "Count", "-2"},
        {"props.Count = '7'", "Count", "7"},           {"props.Count = -1e12", "Count", "-2147483648"},
        {"props.Count = 0/0", "Count", "-2147483648"}, {"props.Speed = 1.5", "Speed", "1.5"},
        {"props.Label = 42", "Label", "42"},           {"props.Offset = 3", "Offset", "1"},
        {"props.Speed = true", "Speed", "true"},
    };
    for (const Case& c : cases) {
        Eval(c.assignment);
        const std::string read =
            std::string("return ") +
            (std::string(c.key) == "Offset" ? "props.Offset.x" : std::string("props.") + c.key);
        EXPECT_EQ(Eval(read), c.readBack) << c.assignment;
    }
    EXPECT_EQ(mpSet->GetKeyType(Symbol("Speed")), GetMetaClassDescription<bool>());
    EXPECT_EQ(mpSet->GetKeyType(Symbol("Count")), GetMetaClassDescription<int32_t>());
}

// A string converts through the key's type; an inherited key first becomes the set's own copy, and the
// parent keeps its value.
TEST_F(ScriptPropertySets, TextsAndInheritedKeys) {
    mpParent->SetKeyValue<Vector3>(Symbol("Offset"), Vector3(1, 2, 3));
    mpParent->SetKeyValue<String>(Symbol("Name"), String("Parent"));
    EXPECT_FALSE(mpSet->ExistKey(Symbol("Offset"), false));
    Eval("props.Offset = '4,5,6'");
    Eval("props.Name = 'Child'");
    EXPECT_TRUE(mpSet->ExistKey(Symbol("Offset"), false));
    EXPECT_EQ(Value<Vector3>("Offset"), Vector3(4, 5, 6));
    EXPECT_EQ(Value<String>("Name"), "Child");
    Vector3 parentOffset;
    EXPECT_TRUE(mpParent->GetKeyValue(Symbol("Offset"), parentOffset));
    EXPECT_EQ(parentOffset, Vector3(1, 2, 3));
}

// Numbers and booleans written to an own key change it where it is; written to an inherited key they
// make the set's own copy (in the set its new keys go to, when it sends them elsewhere), and the parent
// keeps its value.
TEST_F(ScriptPropertySets, NumbersToOwnInheritedAndRedirectedKeys) {
    mpSet->SetKeyValue<int32_t>(Symbol("Count"), 1);
    mpParent->SetKeyValue<int32_t>(Symbol("Lives"), 3);
    mpParent->SetKeyValue<float>(Symbol("Speed"), 0.5f);
    mpParent->SetKeyValue<bool>(Symbol("Visible"), true);
    mpParent->SetKeyValue<int32_t>(Symbol("Score"), 10);
    Eval("props.Count = 4 props.Lives = 5 props.Speed = 0.25 props.Visible = false");
    EXPECT_EQ(Value<int32_t>("Count"), 4);
    EXPECT_TRUE(mpSet->ExistKey(Symbol("Lives"), false));
    EXPECT_EQ(Value<int32_t>("Lives"), 5);
    EXPECT_EQ(Value<float>("Speed"), 0.25f);
    EXPECT_EQ(Value<bool>("Visible"), false);
    int32_t lives = 0;
    float speed = 0;
    bool visible = false;
    EXPECT_TRUE(mpParent->GetKeyValue<int32_t>(Symbol("Lives"), lives));
    EXPECT_TRUE(mpParent->GetKeyValue<float>(Symbol("Speed"), speed));
    EXPECT_TRUE(mpParent->GetKeyValue<bool>(Symbol("Visible"), visible));
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(speed, 0.5f);
    EXPECT_TRUE(visible);

    PropertySet* const target = AddPropertySet("target.prop");
    mpSet->SetRedirect(target->GetHandle());
    Eval("props.Count = 6 props.Score = 12");
    int32_t count = 0;
    EXPECT_TRUE(mpSet->GetKeyValue<int32_t>(Symbol("Count"), count, false));
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(target->ExistKey(Symbol("Count"), false));
    int32_t score = 0;
    EXPECT_FALSE(mpSet->ExistKey(Symbol("Score"), false));
    EXPECT_TRUE(target->GetKeyValue<int32_t>(Symbol("Score"), score, false));
    EXPECT_EQ(score, 12);
    EXPECT_TRUE(mpParent->GetKeyValue<int32_t>(Symbol("Score"), score));
    EXPECT_EQ(score, 10);
}

// Numbers and booleans written to own keys leave the set's record held and locked exactly as before the
// writes, keep the record loaded from then on, and each key's callback sees the last value at the drain.
TEST_F(ScriptPropertySets, OwnKeyWritesLeaveTheRecordAndTellTheCallbacks) {
    mpSet->SetKeyValue<int32_t>(Symbol("Count"), 1);
    mpSet->SetKeyValue<float>(Symbol("Speed"), 0.5f);
    mpSet->SetKeyValue<bool>(Symbol("Visible"), true);
    PropertySet::ProcessModifiedSets();
    std::vector<int32_t> counts;
    struct CountSeen {
        std::vector<int32_t>* mpValues;
        void OnValue(int32_t value) { mpValues->push_back(value); }
    } watcher{&counts};
    ASSERT_TRUE(mpSet->AddKeyCallback(Symbol("Count"), NewCallback(&watcher, &CountSeen::OnValue)));
    HandleObjectInfo* const record = mpSet->GetHandleObjectInfo();
    const int32_t handles = record->mHandleCount;
    const int32_t locks = record->mLockCount;
    Eval("for i = 1, 3 do props.Count = i * 2 end props.Speed = 0.3 props.Visible = false "
         "props.Count = 2.5");
    EXPECT_EQ(record->mHandleCount, handles);
    EXPECT_EQ(record->mLockCount, locks);
    EXPECT_TRUE(record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    EXPECT_EQ(Value<int32_t>("Count"), 2);
    EXPECT_EQ(Value<float>("Speed"), 0.3f);
    EXPECT_FALSE(Value<bool>("Visible"));
    EXPECT_EQ(PropertySet::ProcessModifiedSets(), 1);
    EXPECT_EQ(counts, (std::vector<int32_t>{2}));
}

// Scripts writing the same key over and over find it again without the set's lookup; every way the key
// can go meanwhile (removed and made anew, perhaps in the same memory; removed with the parent's key
// left to inherit; every key cleared) leaves the next write to find what the set holds then.
TEST_F(ScriptPropertySets, RepeatedWritesFollowKeysThatWentAndCameBack) {
    const Symbol count("Count");
    mpSet->SetKeyValue<int32_t>(count, 1);
    mpParent->SetKeyValue<int32_t>(count, 100);
    Eval("function write(v) for i = 1, 3 do props.Count = v end end");
    Eval("write(2)");
    EXPECT_EQ(Value<int32_t>("Count"), 2);

    // Removed and made anew, now a float key: the new key takes the write, as a float.
    EXPECT_TRUE(mpSet->RemoveKey(count));
    mpSet->SetKeyValue<float>(count, 0.0f);
    Eval("write(2.5)");
    EXPECT_EQ(Value<float>("Count"), 2.5f);

    // Removed with the parent's key left, and another key made (where the removed one was, as the
    // pool hands out blocks): the write makes the set's own copy and leaves the parent's and the other.
    EXPECT_TRUE(mpSet->RemoveKey(count));
    mpSet->SetKeyValue<int32_t>(Symbol("Other"), 50);
    Eval("write(7)");
    EXPECT_TRUE(mpSet->ExistKey(count, false));
    EXPECT_EQ(Value<int32_t>("Count"), 7);
    EXPECT_EQ(Value<int32_t>("Other"), 50);
    int32_t inherited = 0;
    EXPECT_TRUE(mpParent->GetKeyValue<int32_t>(count, inherited));
    EXPECT_EQ(inherited, 100);

    // Every key of both sets gone, then another made: the write finds no key, reports it and stores
    // nothing.
    mpSet->ClearKeys(false);
    mpParent->ClearKeys(false);
    mpParent->SetKeyValue<int32_t>(Symbol("Other"), 60);
    TakeLines();
    Eval("write(9)");
    EXPECT_FALSE(mpSet->ExistKey(count, true));
    EXPECT_EQ(TakeReports("ScriptError").size(), 3u);
    int32_t other = 0;
    EXPECT_TRUE(mpParent->GetKeyValue<int32_t>(Symbol("Other"), other));
    EXPECT_EQ(other, 60);
    mpSet->SetKeyValue<int32_t>(count, 0);
    Eval("write(11)");
    EXPECT_EQ(Value<int32_t>("Count"), 11);
}

namespace {

PropertySet* gpSetLosingItsLabel = nullptr;

int RemoveLabelKey(lua_State*) {
    gpSetLosingItsLabel->RemoveKey(Symbol("Label"));
    return 0;
}

} // namespace

// A number becomes a String key's text in a new string, so the collector may run a script's finaliser
// just then; one that removes the key the script is writing (here on the first finaliser after the
// script arms it) leaves the write to make the key again, as any write to a key the set just lost.
TEST_F(ScriptPropertySets, KeyRemovedWhileANumberBecomesText) {
    mpSet->SetKeyValue<String>(Symbol("Label"), String("a"));
    gpSetLosingItsLabel = mpSet;
    lua_register(L, "removeLabel", &RemoveLabelKey);
    Eval("armed = false "
         "function makeProxy() getmetatable(newproxy(true)).__gc = onCollect end "
         "function onCollect() if armed then armed = false removeLabel() end makeProxy() end "
         "makeProxy() "
         // Every allocation now runs a whole collection.
         "collectgarbage('setpause', 0) collectgarbage('setstepmul', 0) collectgarbage('step')");
    Eval("armed = true props.Label = 42");
    Eval("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200) onCollect = function() end");
    EXPECT_EQ(Eval("return armed"), "false");
    EXPECT_EQ(Value<String>("Label"), "42");
    gpSetLosingItsLabel = nullptr;
}

// Tables by the key's type, each missing field 0 (a colour's alpha too); resources by name or object
// for the typed handle keys; a key of another type takes no table and reports it.
TEST_F(ScriptPropertySets, Tables) {
    mpSet->SetKeyValue<Vector2>(Symbol("Size"), Vector2());
    mpSet->SetKeyValue<Color>(Symbol("Tint"), Color());
    mpSet->SetKeyValue<Polar>(Symbol("Aim"), Polar());
    mpSet->SetKeyValue<TRange<float>>(Symbol("Range"), TRange<float>{});
    mpSet->SetKeyValue<Handle<PropertySet>>(Symbol("Style"), Handle<PropertySet>());
    mpSet->SetKeyValue<int32_t>(Symbol("Count"), 5);
    Eval("props.Size = {x = 3}");
    Eval("props.Tint = {r = 1, g = 0.5}");
    Eval("props.Aim = {r = 2, pitch = 1}");
    Eval("props.Range = {min = -1, max = 2}");
    EXPECT_EQ(Value<Vector2>("Size").x, 3.0f);
    const Color tint = Value<Color>("Tint");
    EXPECT_EQ(tint.g, 0.5f);
    EXPECT_EQ(tint.a, 0.0f);
    EXPECT_EQ(Value<Polar>("Aim").mPhi, 1.0f);
    EXPECT_EQ(Value<TRange<float>>("Range").max, 2.0f);

    // A text converts through the handle's own text form: the name as it is.
    Eval("props.Style = 'style.prop'");
    EXPECT_EQ(Value<Handle<PropertySet>>("Style").GetObjectName(), "style.prop");
    Expose(AddPropertySet("other.prop")->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(),
           "other");
    Eval("props.Style = other");
    EXPECT_EQ(Value<Handle<PropertySet>>("Style").GetObjectName(), "other.prop");
    Expose(mpParent->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "parent");
    Eval("props.Style = parent");
    EXPECT_EQ(Value<Handle<PropertySet>>("Style").GetObjectName(), "parent.prop");
    // Not a resource: the key keeps what it had.
    TakeLines();
    Eval("props.Style = {}");
    EXPECT_EQ(Value<Handle<PropertySet>>("Style").GetObjectName(), "parent.prop");
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);

    Eval("props.Count = {}");
    EXPECT_EQ(Value<int32_t>("Count"), 5);
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
}

// An AnimOrChore key takes an animation or a chore resource, each into its part; a String key takes the
// text of a script object, and refuses one without text.
TEST_F(ScriptPropertySets, AnimOrChoreAndObjectTexts) {
    MetaClassDescription* const animOrChore = GetMetaClassDescription<cvtest::TestAnimOrChore>();
    mpSet->GetKeyInfo(Symbol("Idle"), nullptr, PropertySet::eLookup_Create)
        ->SetValue(mpSet, nullptr, animOrChore);
    mpSet->SetKeyValue<String>(Symbol("Label"), String("kept"));
    Expose(AddResource<cvtest::TestChore>("wave.chore"), GetMetaClassDescription<HandleObjectInfo>(), "wave");
    Expose(AddResource<cvtest::TestAnimation>("walk.anm"), GetMetaClassDescription<HandleObjectInfo>(),
           "walk");
    Expose(AddResource<cvtest::TestScene>("street.scene"), GetMetaClassDescription<HandleObjectInfo>(),
           "street");

    const auto idle = [&] {
        return *static_cast<cvtest::TestAnimOrChore*>(mpSet->GetKeyValuePtr(Symbol("Idle"), false));
    };
    Eval("props.Idle = wave");
    EXPECT_EQ(idle().mhChore.GetObjectName(), "wave.chore");
    EXPECT_TRUE(idle().mhAnim.IsEmpty());
    Eval("props.Idle = walk");
    EXPECT_EQ(idle().mhAnim.GetObjectName(), "walk.anm");
    Eval("props.Idle = street");
    EXPECT_EQ(idle().mhAnim.GetObjectName(), "walk.anm");

    Eval("props.Label = street");
    EXPECT_EQ(Value<String>("Label"), "street.scene");
    TakeLines();
    Eval("props.Label = {}");
    EXPECT_EQ(Value<String>("Label"), "street.scene");
    EXPECT_FALSE(TakeReports("ScriptError").empty());
}

// Scripts cannot make keys: the write is dropped and reported (quietly when the engine runs from a
// command line); nil stores nothing.
TEST_F(ScriptPropertySets, MissingKeysAndNil) {
    mpSet->SetKeyValue<int32_t>(Symbol("Count"), 5);
    TakeLines();
    Eval("props.Unknown = 1");
    EXPECT_FALSE(mpSet->ExistKey(Symbol("Unknown"), true));
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    gScriptHostSeams.EngineHasCommandLine = [] { return true; };
    Eval("props.Unknown = 1");
    EXPECT_TRUE(TakeReports("ScriptError").empty());
    Eval("props.Count = nil");
    EXPECT_EQ(Value<int32_t>("Count"), 5);
}

// A set written by a script is marked, unless it carries one of the bits that keep it unmarked.
TEST_F(ScriptPropertySets, WrittenSetsAreMarked) {
    struct Case {
        uint32_t flags;
        bool marked;
    };
    const Case cases[] = {{0, true}, {0x200, false}, {0x80, false}, {0x10, false}, {0x4, true}};
    for (const Case& c : cases) {
        mpSet->ClearPropertyFlags(0xFFFFFFFFu);
        mpSet->SetPropertyFlags(c.flags);
        mpSet->SetKeyValue<int32_t>(Symbol("Count"), 0);
        Eval("props.Count = 1");
        EXPECT_EQ((mpSet->GetPropertyFlags() & 0x100) != 0, c.marked) << c.flags;
    }
}

// The forms script functions use through a handle; a set that cannot be had pushes nil.
TEST_F(ScriptPropertySets, OnHandle) {
    mpSet->SetKeyValue<int32_t>(Symbol("Count"), 5);
    ScriptPushPropertyOnHandle(L, mpSet->GetHandle(), Symbol("Count"), false);
    EXPECT_EQ(lua_tonumber(L, -1), 5);
    lua_pushnumber(L, 9);
    ScriptSetPropertyOnHandle(L, mpSet->GetHandle(), Symbol("Count"), -1);
    EXPECT_EQ(Value<int32_t>("Count"), 9);
    Handle<PropertySet> missing;
    missing.SetObjectByName(String("missing.prop"), GetMetaClassDescription<PropertySet>());
    ScriptPushPropertyOnHandle(L, missing, Symbol("Count"), true);
    EXPECT_TRUE(lua_isnil(L, -1));
    ScriptSetPropertyOnHandle(L, missing, Symbol("Count"), -2);
}

// Every kind of write a script makes is a value change of the key: the key's callbacks hear the value
// after the change at the next drain (an inherited key written as text, in the set that now holds it). A
// write that stores nothing is no change.
TEST_F(ScriptPropertySets, WritesReachKeyCallbacks) {
    mpSet->SetKeyValue<float>(Symbol("Speed"), 1.0f);
    mpSet->SetKeyValue<int32_t>(Symbol("Count"), 0);
    mpSet->SetKeyValue<String>(Symbol("Label"), String("a"));
    mpSet->SetKeyValue<bool>(Symbol("Visible"), false);
    mpSet->SetKeyValue<Color>(Symbol("Tint"), Color(1, 1, 1, 1));
    mpParent->SetKeyValue<Vector3>(Symbol("Offset"), Vector3(0, 0, 0));
    Eval("heard = {} "
         "function onKey(key, value) "
         "  if type(value) == 'table' then value = (value.x or value.r) .. ',' .. (value.y or value.g) end "
         "  heard[#heard + 1] = tostring(value) "
         "end");
    struct Case {
        const char* key;
        const char* write;
        const char* heard; // null: no call
    };
    const Case cases[] = {
        {"Speed", "props.Speed = 2.5", "2.5"},
        {"Count", "props.Count = -3.7", "-3"},
        {"Label", "props.Label = 12", "12"},
        {"Label", "props.Label = 'b'", "b"},
        {"Visible", "props.Visible = true", "true"},
        {"Offset", "props.Offset = '4,5,6'", "4,5"},
        {"Tint", "props.Tint = {r = 0.5, g = 0.25}", "0.5,0.25"},
        {"Speed", "props.Speed = nil", nullptr},
        {"Speed", "props.Speed = print", nullptr},
        {"Count", "props.Count = {x = 1}", nullptr},
    };
    for (const Case& c : cases) {
        LUAPropertyKeyCallback* const callback = new LUAPropertyKeyCallback();
        callback->BindByName(String("onKey"));
        ASSERT_TRUE(callback->Install(mpSet, Symbol(c.key))) << c.key;
        Eval("heard = {}");
        Eval(c.write);
        PropertySet::ProcessModifiedSets();
        EXPECT_EQ(Eval("return table.concat(heard, ';')"), c.heard ? c.heard : "") << c.write;
        callback->Unref(); // takes it off the key, which deletes it
    }
}

// A chore key takes a chore's script object and refuses an object of another resource type (the key
// keeps its value). The typed setter without replace leaves a key that only a parent has alone; with
// replace it makes the key in the set itself.
TEST_F(ScriptPropertySets, ChoreKeys) {
    using ChoreHandle = Handle<cvtest::TestChore>;
    const Symbol key("Move");
    const ChoreHandle idle(AddResource<cvtest::TestChore>("idle.chore"));
    mpParent->SetKeyValue<ChoreHandle>(key, idle);
    const ChoreHandle wave(AddResource<cvtest::TestChore>("wave.chore"));
    EXPECT_FALSE(mpSet->SetKeyValue<ChoreHandle>(key, wave, false));
    EXPECT_FALSE(mpSet->ExistKey(key, false));
    EXPECT_TRUE(mpSet->SetKeyValue<ChoreHandle>(key, idle, true));
    EXPECT_TRUE(mpSet->ExistKey(key, false));

    Expose(wave.GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "wave");
    Expose(AddResource<cvtest::TestAnimation>("walk.anm"), GetMetaClassDescription<HandleObjectInfo>(),
           "walk");
    Eval("props.Move = wave");
    EXPECT_EQ(Value<ChoreHandle>("Move").GetObjectName(), "wave.chore");
    for (const char* refused :
         {"props.Move = walk", "props.Move = {}", "props.Move = setmetatable({}, {})"}) {
        TakeLines();
        Eval(refused);
        EXPECT_EQ(Value<ChoreHandle>("Move").GetObjectName(), "wave.chore") << refused;
        EXPECT_EQ(TakeReports("ScriptError").size(), 1u) << refused;
    }
    ChoreHandle parentValue;
    EXPECT_TRUE(mpParent->GetKeyValue<ChoreHandle>(key, parentValue));
    EXPECT_EQ(parentValue.GetObjectName(), "idle.chore");
}

// A set that sends its new keys to another set: a resource written by a script lands in that set like any
// other value, and that set is kept loaded so that the change is not lost when the cache makes room.
TEST_F(ScriptPropertySets, WritesToARedirectedSet) {
    using ChoreHandle = Handle<cvtest::TestChore>;
    PropertySet* const target = AddPropertySet("target.prop");
    mpSet->SetRedirect(target->GetHandle());
    mpParent->SetKeyValue<ChoreHandle>(Symbol("Move"),
                                       ChoreHandle(AddResource<cvtest::TestChore>("idle.chore")));
    Expose(AddResource<cvtest::TestChore>("wave.chore"), GetMetaClassDescription<HandleObjectInfo>(), "wave");
    HandleObjectInfo* const record = target->GetHandleObjectInfo();
    ASSERT_FALSE(record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    Eval("props.Move = wave");
    ChoreHandle written;
    EXPECT_TRUE(target->GetKeyValue<ChoreHandle>(Symbol("Move"), written, false));
    EXPECT_EQ(written.GetObjectName(), "wave.chore");
    EXPECT_TRUE(record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
}

// A set destroyed and another made in its memory, with its own keys in other blocks: the next write of a
// key scripts wrote before finds the new set's key, not a block the old key left.
TEST_F(ScriptPropertySets, WritesAfterTheSetIsMadeAnewInItsMemory) {
    const Symbol count("Count");
    mpSet->SetKeyValue<int32_t>(count, 1);
    Eval("function write(v) for i = 1, 3 do props.Count = v end end");
    Eval("write(2)");
    EXPECT_EQ(Value<int32_t>("Count"), 2);
    HandleObjectInfo* const record = mpSet->GetHandleObjectInfo();
    const void* const before = mpSet;
    delete mpSet;
    mpSet = new PropertySet;
    ASSERT_EQ(static_cast<const void*>(mpSet), before) << "the pool gave other memory: nothing is shown";
    record->SetObject(mpSet);
    mpSet->SetKeyValue<int32_t>(Symbol("Other"), 50);
    mpSet->SetKeyValue<float>(count, 0.0f);
    TakeLines();
    Eval("write(3.5)");
    EXPECT_EQ(Value<float>("Count"), 3.5f);
    EXPECT_EQ(Value<int32_t>("Other"), 50);
    EXPECT_TRUE(TakeReports("ScriptError").empty());
}

// The write handler called by Lua and directly, with every kind of object, key and value a script can
// give it: a real write lands, and anything else stores nothing, with the same reports as ever (a
// forged or foreign table, a table without an object, a key that is no name, a missing value). The
// set's own userdata under the collector's metatable is still the set's.
TEST_F(ScriptPropertySets, HandlerArgumentsOfEveryKind) {
    Eval("newindex = debug.getmetatable(props).__newindex "
         "owned = debug.getmetatable(rawget(props, '__ScriptObject')) "
         "collected = debug.getregistry().GarbageCollectedScriptObjectMetaTable "
         "function Forge(mt) local u = newproxy() debug.setmetatable(u, mt) return u end");
    struct Case {
        const char* code;
        int32_t count;
        size_t reports;
    };
    const Case cases[] = {
        {"props.Count = 7", 7, 0},
        {"newindex(props, 'Count', 8)", 8, 0},
        {"newindex(props, 'count', 2.9)", 2, 0},
        {"newindex(props, 'Count', 9, 'more')", 9, 0},
        {"newindex(props, 'Count')", 1, 0},
        {"newindex(props, 'Count', nil)", 1, 0},
        {"newindex({__ScriptObject = Forge(owned)}, 'Count', 9)", 1, 0},
        {"newindex({__ScriptObject = Forge(collected)}, 'Count', 9)", 1, 0},
        {"newindex({__ScriptObject = 5}, 'Count', 9)", 1, 1},
        {"newindex({}, 'Count', 9)", 1, 1},
        {"newindex(setmetatable({}, {__index = props}), 'Count', 9)", 1, 1},
        {"newindex(5, 'Count', 9)", 1, 1},
        {"newindex(nil, 'Count', 9)", 1, 0},
        {"newindex(props, 5, 9)", 1, 1},
        {"newindex(props, {}, 9)", 1, 1},
        {"newindex(props, '', 9)", 1, 0},
        {"local u = rawget(props, '__ScriptObject') debug.setmetatable(u, collected) props.Count = 10 "
         "debug.setmetatable(u, owned)",
         10, 0},
        {"props.Count = 11", 11, 0},
    };
    for (const Case& c : cases) {
        mpSet->SetKeyValue<int32_t>(Symbol("Count"), 1);
        TakeLines();
        Eval(c.code);
        EXPECT_EQ(Value<int32_t>("Count"), c.count) << c.code;
        EXPECT_EQ(TakeReports("ScriptError").size(), c.reports) << c.code;
    }
}

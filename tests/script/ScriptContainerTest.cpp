// Engine containers seen from scripts: indexing by number and by key, "size", "insert" and "iterator",
// writes that are ignored, and a container held by a property key that stops standing for anything
// once the key holds another value.
#include "tests/script/ScriptValueFixture.h"

#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

using cvtest::ScriptValueTest;

namespace {

using Names = DCArray<String>;
using Scores = Map<String, int32_t>;

// The container functions' store as the tests need it: a String or number appended (a map takes the
// key's text).
void TestStore(lua_State* L, int containerIndex, int indexIndex, int valueIndex, int keyIndex) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, containerIndex);
    auto* const container = object ? static_cast<ContainerInterface*>(object->GetObject()) : nullptr;
    EXPECT_EQ(indexIndex, 0);
    if (!container)
        return;
    if (container->IsKeyed()) {
        String key;
        ScriptArgText(L, keyIndex, key);
        int32_t value = 0;
        ScriptArgToInt(L, valueIndex, value);
        container->AddElement(container->GetNumElements(), &key, &value, container->GetElementType());
        return;
    }
    String text;
    ScriptArgText(L, valueIndex, text);
    container->AddElement(container->GetNumElements(), nullptr, &text, container->GetElementType());
}

class ScriptContainers : public ScriptValueTest {
protected:
    ScriptContainers() {
        GetMetaClassDescription<Names>();
        GetMetaClassDescription<Scores>();
        gScriptHostSeams.StoreContainerElement = &TestStore;
        mpSet = AddPropertySet("hero.prop");
        Names names;
        names.PushBack(String("ann"));
        names.PushBack(String("bob"));
        mpSet->SetKeyValue<Names>(Symbol("Names"), names);
        Scores scores;
        scores[String("b")] = 2;
        scores[String("a")] = 1;
        mpSet->SetKeyValue<Scores>(Symbol("Scores"), scores);
        mpSet->SetKeyValue<Names>(Symbol("Empty"), Names());
        Expose(mpSet->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "props");
        Eval("names, scores, empty = props.Names, props.Scores, props.Empty");
    }
    ~ScriptContainers() override { gScriptHostSeams = ScriptHostSeams{}; }

    PropertySet* mpSet = nullptr;
};

} // namespace

// Indexing is 0-based; the count and anything negative or past it give nil; a number is truncated; a
// text on an array reads as a number (a word as 0); a map is also indexed by its keys' text.
TEST_F(ScriptContainers, Indexing) {
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"names[0]", "ann"},    {"names[1]", "bob"},    {"names[1.9]", "bob"},   {"names[2]", "nil"},
        {"names[-1]", "nil"},   {"names[-0.5]", "ann"}, {"names['1']", "bob"},   {"names.word", "ann"},
        {"names[0/0]", "nil"},  {"names[1e12]", "nil"}, {"scores.a", "1"},       {"scores['b']", "2"},
        {"scores.c", "nil"},    {"scores[1]", "2"},     {"empty[0]", "nil"},     {"names:size()", "2"},
        {"scores:size()", "2"}, {"empty:size()", "0"},  {"names.size()", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.expression), c.result) << c.expression;
}

// Iteration yields the elements in order, a map's as key and value pairs in its order; an empty
// container yields nothing.
TEST_F(ScriptContainers, Iteration) {
    EXPECT_EQ(Eval("local t = '' for v in names:iterator() do t = t .. v .. ';' end return t"), "ann;bob;");
    EXPECT_EQ(
        Eval("local t = '' for k, v in scores:iterator() do t = t .. k .. '=' .. v .. ';' end return t"),
        "a=1;b=2;");
    EXPECT_EQ(Eval("local n = 0 for v in empty:iterator() do n = n + 1 end return n"), "0");
}

// Insert runs the container functions' store and answers the new element, or nil when nothing was
// added; the set holding the container sees the change.
TEST_F(ScriptContainers, Insert) {
    EXPECT_EQ(Eval("return names:insert('cy')"), "cy");
    EXPECT_EQ(Eval("return names:size()"), "3");
    EXPECT_EQ(mpSet->GetKeyValuePtr<Names>(Symbol("Names"))->GetSize(), 3);
    EXPECT_EQ(Eval("return scores:insert('c', 3)"), "3");
    EXPECT_EQ(Eval("return scores.c"), "3");
    gScriptHostSeams.StoreContainerElement = [](lua_State*, int, int, int, int) {};
    EXPECT_EQ(Eval("return names:insert('dee')"), "nil");
}

// Assignments through the table are ignored: elements change through the container functions only.
TEST_F(ScriptContainers, WritesAreIgnored) {
    Eval("names[0] = 'zed'; names.extra = 1");
    EXPECT_EQ(Eval("return names[0]"), "ann");
    EXPECT_EQ(Eval("return rawget(names, 'extra')"), "nil");
}

// Once its key is gone, a container's object stands for nothing: reads give nil, its size nil, a loop
// started before ends. A key read again gives its container as it is now.
TEST_F(ScriptContainers, ContainerOfARemovedKey) {
    Eval("step = names:iterator(); first = step()");
    EXPECT_EQ(Eval("return first"), "ann");
    ASSERT_TRUE(mpSet->RemoveKey(Symbol("Names")));
    ASSERT_TRUE(mpSet->RemoveKey(Symbol("Empty")));
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"names[0]", "nil"},          {"names:size()", "nil"},      {"step()", "nil"},
        {"empty:size()", "nil"},      {"names:insert('x')", "nil"}, {"props.Names", "nil"},
        {"props.Scores:size()", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.expression), c.result) << c.expression;
    EXPECT_EQ(Eval("local n = 0 for v in empty:iterator() do n = n + 1 end return n"), "0");
}

// A loop body may change the container it walks: the loop goes on by index and never holds an element
// that is gone.
TEST_F(ScriptContainers, ChangedWhileIterating) {
    Scores& scores = *mpSet->GetKeyValuePtr<Scores>(Symbol("Scores"));
    static Scores* sScores = nullptr;
    sScores = &scores;
    lua_register(L, "cvTestClear", [](lua_State*) {
        sScores->clear();
        return 0;
    });
    EXPECT_EQ(Eval("local n = 0 for k, v in scores:iterator() do n = n + 1 cvTestClear() end return n"), "1");
}

// The iterator's finaliser frees its record; a userdata a script passes it from the registry's
// metatable is left alone.
TEST_F(ScriptContainers, IteratorFinaliser) {
    Eval("for i = 1, 100 do local step = names:iterator() step() end");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Eval("local gc = debug.getregistry().ContainerIteratorMetaTable.__gc "
                   "gc(newproxy()) gc(io.stdout) gc(names) return io.type(io.stdout)"),
              "file");
    EXPECT_EQ(Eval("local step = names:iterator() return step()"), "ann");
}

// A container held inside another container stands for nothing once its outer container no longer
// holds it (the key replaced, the outer container grown elsewhere): reads through it give nil instead
// of reading memory that was freed.
TEST_F(ScriptContainers, InnerContainerOfAReplacedKey) {
    using Teams = DCArray<Names>;
    GetMetaClassDescription<Teams>();
    Teams teams;
    Names first;
    first.PushBack(String("ann"));
    teams.PushBack(first);
    const Symbol key("Teams");
    mpSet->SetKeyValue<Teams>(key, teams);
    Eval("inner = props.Teams[0]; step = inner:iterator()");
    EXPECT_EQ(Eval("return inner:size()"), "1");
    EXPECT_EQ(Eval("return inner[0]"), "ann");

    // The key takes another value: the outer container and with it the inner one are freed.
    mpSet->SetKeyValue<Teams>(key, Teams());
    EXPECT_EQ(Eval("return inner:size()"), "nil");
    EXPECT_EQ(Eval("return inner[0]"), "nil");
    EXPECT_EQ(Eval("return step()"), "nil");
    EXPECT_EQ(Eval("return inner:insert('x')"), "nil");

    // Read again, the key gives the inner container as it is now.
    mpSet->SetKeyValue<Teams>(key, teams);
    EXPECT_EQ(Eval("return props.Teams[0]:size()"), "1");
}

// The object of an element that scripts get no copy of (a quaternion) is bound to the container's own
// memory. Once the container moved its elements (it grew into new memory), that address is no longer the
// element's: an engine object that comes to lie there gets an object of its own and its own type, not the
// element's old one; the old object stands for nothing, and an element read again is bound anew.
TEST_F(ScriptContainers, ElementObjectsOfMovedElements) {
    using Rotations = DCArray<Quaternion>;
    GetMetaClassDescription<Rotations>();
    const Symbol key("Rotations");
    Rotations rotations;
    rotations.PushBack(Quaternion(1.0f, 2.0f, 3.0f, 4.0f));
    rotations.PushBack(Quaternion(5.0f, 6.0f, 7.0f, 8.0f));
    mpSet->SetKeyValue<Rotations>(key, rotations);
    mpSet->SetKeyValue<String>(Symbol("Label"), String("none"));
    const auto written = [this](const char* value) {
        mpSet->SetKeyValue<String>(Symbol("Label"), String("none"));
        return Eval(std::string("props.Label = ") + value + " return props.Label");
    };

    Eval("first = props.Rotations[0]");
    EXPECT_EQ(written("first"), "1.000000,2.000000,3.000000,4.000000");
    Rotations& live = *mpSet->GetKeyValuePtr<Rotations>(key);
    void* const firstElement = &live[0];
    const Ptr<ScriptObject> element = ScriptObject::FindForObject(firstElement);
    ASSERT_TRUE(element);

    for (int i = 0; i < 64; ++i)
        live.PushBack(Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_NE(static_cast<void*>(&live[0]), firstElement);
    // Something else at the old address, as the heap may place it there.
    MetaClassDescription* const otherType = GetMetaClassDescription<Vector3>();
    EXPECT_FALSE(ScriptObject::FindForObject(firstElement));
    const Ptr<ScriptObject> other = ScriptManager::GetScriptObject(firstElement, otherType);
    ASSERT_TRUE(other);
    EXPECT_NE(other.get(), element.get());
    EXPECT_EQ(other->GetObjectDescription(), otherType);
    other->SetObject(nullptr, nullptr);

    EXPECT_EQ(written("first"), "none");
    EXPECT_EQ(written("props.Rotations[1]"), "5.000000,6.000000,7.000000,8.000000");
}

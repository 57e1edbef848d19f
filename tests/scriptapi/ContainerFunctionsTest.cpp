// The container functions driven by scripts over containers held by a property set: counts, elements by
// index and by key, element names, inserts, sets and removes with their index rules, the store's
// conversion by element type, the save-game mark of a named set, and arguments of the wrong kind.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "chore/Chore.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgObjID.h"
#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/List.h"
#include "foundation/Map.h"
#include "foundation/Quaternion.h"
#include "foundation/Set.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "scene/Scene.h"
#include "script/ScriptHostSeams.h"
#include "scriptapi/ScriptContainerStore.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using Names = DCArray<String>;
using Scores = Map<String, int32_t>;
using Tags = Set<String>;
using ById = Map<int32_t, String>;
using SceneList = DCArray<Handle<Scene>>;
using Groups = DCArray<DCArray<String>>;

const Symbol kNames("Names");

class ContainerFunctions : public cvtest::ScriptApiTest {
protected:
    ContainerFunctions() {
        mpSet = AddPropertySet("hero.prop");
        Expose(mpSet->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "hero");
        Expose(AddResource<Scene>("street.scene"), GetMetaClassDescription<HandleObjectInfo>(), "street");
        Expose(AddResource<Chore>("wave.chore"), GetMetaClassDescription<HandleObjectInfo>(), "wave");
        gScriptHostSeams.StoreContainerElement = &ScriptStoreContainerElement;
        // Script helpers: an element as text (vectors and colours by their fields), and the elements of a
        // container joined by commas.
        Eval("function Show(v) if type(v) == 'table' and rawget(v, 'r') then "
             "return v.r .. ',' .. v.g .. ',' .. v.b .. ',' .. v.a end "
             "if type(v) == 'table' and rawget(v, 'x') then return v.x .. ',' .. v.y .. ',' .. v.z end "
             "return tostring(v) end");
        Eval("function Join(c) local t = {} for i = 0, ContainerGetNumElements(c) - 1 do "
             "t[#t + 1] = Show(ContainerGetElement(c, i)) end return table.concat(t, ',') end");
        Reset();
        TakeLines();
    }
    ~ContainerFunctions() override { gScriptHostSeams = ScriptHostSeams{}; }

    // Every key back to its first value, and the globals naming the containers read again.
    void Reset() {
        Names names;
        for (const char* name : {"ann", "bob", "cy"})
            names.PushBack(String(name));
        mpSet->SetKeyValue<Names>(kNames, names);
        Scores scores;
        scores[String("a")] = 1;
        scores[String("b")] = 2;
        scores[String("c")] = 3;
        mpSet->SetKeyValue<Scores>(Symbol("Scores"), scores);
        Tags tags;
        tags.insert(String("x"));
        tags.insert(String("y"));
        mpSet->SetKeyValue<Tags>(Symbol("Tags"), tags);
        ById byId;
        byId[7] = String("seven");
        mpSet->SetKeyValue<ById>(Symbol("ById"), byId);
        mpSet->SetKeyValue<DCArray<Vector3>>(Symbol("Points"), DCArray<Vector3>());
        mpSet->SetKeyValue<DCArray<Color>>(Symbol("Tints"), DCArray<Color>());
        mpSet->SetKeyValue<DCArray<float>>(Symbol("Weights"), DCArray<float>());
        mpSet->SetKeyValue<DCArray<int32_t>>(Symbol("Counts"), DCArray<int32_t>());
        mpSet->SetKeyValue<DCArray<bool>>(Symbol("Flags"), DCArray<bool>());
        mpSet->SetKeyValue<SceneList>(Symbol("Scenes"), SceneList());
        Groups groups;
        groups.PushBack(names);
        mpSet->SetKeyValue<Groups>(Symbol("Groups"), groups);
        mpSet->ClearPropertyFlags(PropertySet::ePropFlag_InSaveGames |
                                  PropertySet::ePropFlag_NeverInSaveGames);
        Eval("names, scores, tags, byId = PropertyGet(hero, 'Names'), PropertyGet(hero, 'Scores'), "
             "PropertyGet(hero, 'Tags'), PropertyGet(hero, 'ById')");
        Eval("points, tints, weights = PropertyGet(hero, 'Points'), PropertyGet(hero, 'Tints'), "
             "PropertyGet(hero, 'Weights')");
        Eval("counts, flags, scenes, groups = PropertyGet(hero, 'Counts'), PropertyGet(hero, 'Flags'), "
             "PropertyGet(hero, 'Scenes'), PropertyGet(hero, 'Groups')");
    }

    struct Case {
        const char* statement; // run in a script thread, so failures are marked
        const char* expression;
        const char* result;
        size_t errors;
    };
    // Each case from the first values: the statement runs, then the expression is read.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Reset();
            TakeReports("ScriptError");
            ASSERT_TRUE(RunInThread(c.statement)) << c.statement;
            EXPECT_EQ(TakeReports("ScriptError").size(), c.errors) << c.statement;
            EXPECT_EQ(Eval(std::string("return ") + c.expression), c.result) << c.statement;
        }
    }

    PropertySet* mpSet = nullptr;
};

} // namespace

// Reads: an index truncates toward zero and gives nil outside 0 to count - 1; a string on an array is an
// index (a word reads as 0), on a map a key compared case by case; names of array elements are the
// index whatever it is, of map elements the key (the first for a negative index, none past the end).
TEST_F(ContainerFunctions, Reads) {
    RunCases({
        {"", "ContainerGetNumElements(names)", "3", 0},
        {"", "ContainerGetNumElements(scores)", "3", 0},
        {"", "ContainerGetNumElements(tags)", "2", 0},
        {"", "ContainerGetNumElements(nil)", "0", 0},
        {"", "ContainerGetElement(names, 0)", "ann", 0},
        {"", "ContainerGetElement(names, 1.9)", "bob", 0},
        {"", "ContainerGetElement(names, -0.5)", "ann", 0},
        {"", "ContainerGetElement(names, -1)", "nil", 0},
        {"", "ContainerGetElement(names, 3)", "nil", 0},
        {"", "ContainerGetElement(names, 0/0)", "nil", 0},
        {"", "ContainerGetElement(names, '2')", "cy", 0},
        {"", "ContainerGetElement(names, 'word')", "ann", 0},
        {"", "ContainerGetElement(scores, 'b')", "2", 0},
        {"", "ContainerGetElement(scores, 'B')", "nil", 0},
        {"", "ContainerGetElement(scores, 2)", "3", 0},
        {"", "ContainerGetElement(tags, 1)", "y", 0},
        {"", "ContainerGetElement(nil, 0)", "nil", 0},
        {"", "ContainerGetElement(ContainerGetElement(groups, 0), 1)", "bob", 0},
        {"", "ContainerGetElementName(names, 57)", "57", 0},
        {"", "ContainerGetElementName(names, -3)", "-3", 0},
        {"", "ContainerGetElementName(names, 1.9)", "1", 0},
        {"", "ContainerGetElementName(tags, 9)", "9", 0},
        {"", "ContainerGetElementName(scores, 1)", "b", 0},
        {"", "ContainerGetElementName(scores, -1)", "a", 0},
        {"", "ContainerGetElementName(scores, 3)", "", 0},
        {"", "ContainerGetElementName(scores, 57)", "", 0},
        {"", "ContainerGetElementName(nil, 0)", "", 0},
        {"", "select('#', ContainerGetElement(names, 9))", "1", 0},
    });
}

// Inserts append (a map under its key), sets replace only inside 0 to count - 1, removes take an index
// or a key and ignore what they do not find; nil stores the element type's default.
TEST_F(ContainerFunctions, Changes) {
    RunCases({
        {"ContainerInsertElement(names, 'dee')", "Join(names)", "ann,bob,cy,dee", 0},
        {"ContainerInsertElement(names, nil)", "ContainerGetNumElements(names) .. '|' .. Join(names)",
         "4|ann,bob,cy,", 0},
        {"ContainerInsertElement(names, 5)", "Join(names)", "ann,bob,cy,5", 0},
        {"ContainerInsertElement(names, {})", "Join(names)", "ann,bob,cy,", 0},
        {"ContainerSetElement(names, 0, 'z')", "Join(names)", "z,bob,cy", 0},
        {"ContainerSetElement(names, 1.9, 'z')", "Join(names)", "ann,z,cy", 0},
        {"ContainerSetElement(names, -0.5, 'z')", "Join(names)", "z,bob,cy", 0},
        {"ContainerSetElement(names, 0, nil)", "Join(names)", ",bob,cy", 0},
        {"ContainerSetElement(names, 3, 'z')", "Join(names)", "ann,bob,cy", 1},
        {"ContainerSetElement(names, -1, 'z')", "Join(names)", "ann,bob,cy", 1},
        {"ContainerSetElement(names, 0/0, 'z')", "Join(names)", "ann,bob,cy", 1},
        {"ContainerRemoveElement(names, 1.9)", "Join(names)", "ann,cy", 0},
        {"ContainerRemoveElement(names, 3)", "Join(names)", "ann,bob,cy", 0},
        {"ContainerRemoveElement(names, -1)", "Join(names)", "ann,bob,cy", 0},
        {"ContainerRemoveElement(names, 'word')", "Join(names)", "bob,cy", 0},
        {"ContainerClear(names)", "ContainerGetNumElements(names)", "0", 0},
        {"ContainerSetElement(scores, 'd', 4)", "Join(scores)", "1,2,3,4", 0},
        {"ContainerSetElement(scores, 'a', 9)", "Join(scores)", "9,2,3", 0},
        {"ContainerSetElement(scores, 'A', 9)", "ContainerGetElement(scores, 'a') .. '|' .. Join(scores)",
         "1|9,1,2,3", 0},
        {"ContainerSetElement(scores, 1, 9)", "Join(scores)", "1,2,3", 0},
        {"ContainerSetElement(scores, 3, 9)", "Join(scores)", "1,2,3", 1},
        {"ContainerInsertElement(scores, 5, 'e')", "ContainerGetElement(scores, 'e')", "5", 0},
        {"ContainerInsertElement(scores, nil, 'e')", "ContainerGetElement(scores, 'e')", "0", 0},
        {"ContainerInsertElement(scores, 5)", "Join(scores)", "1,2,3", 1},
        {"ContainerRemoveElement(scores, 'b')", "Join(scores)", "1,3", 0},
        {"ContainerRemoveElement(scores, 'B')", "Join(scores)", "1,2,3", 0},
        {"ContainerRemoveElement(scores, 0)", "Join(scores)", "2,3", 0},
        {"ContainerClear(scores)", "ContainerGetNumElements(scores)", "0", 0},
        {"ContainerSetElement(tags, 0, 'a')", "Join(tags)", "x,y", 0},
        {"ContainerInsertElement(tags, 'x')", "Join(tags)", "x,y", 0},
        {"ContainerInsertElement(tags, 'a')", "Join(tags)", "a,x,y", 0},
        {"ContainerRemoveElement(tags, 1)", "Join(tags)", "x", 0},
        {"ContainerInsertElement(ContainerGetElement(groups, 0), 'dee')",
         "Join(ContainerGetElement(groups, 0))", "ann,bob,cy,dee", 0},
    });
}

// The store converts by the element type: math values from tables (a value that is none is reported
// and stores zero, a colour opaque black), numbers, integers rounded to the nearest (ties to even),
// booleans, resources into handles of their own type; anything else of another type is refused.
TEST_F(ContainerFunctions, StoreByElementType) {
    RunCases({
        {"ContainerInsertElement(points, {x = 1, y = 2})", "Join(points)", "1,2,0", 0},
        {"ContainerInsertElement(points, '3,4,5')", "Join(points)", "3,4,5", 0},
        {"ContainerInsertElement(points, true)", "Join(points)", "0,0,0", 1},
        {"ContainerInsertElement(tints, {r = 1})", "Join(tints)", "1,0,0,0", 0},
        {"ContainerInsertElement(tints, 7)", "Join(tints)", "0,0,0,1", 1},
        {"ContainerInsertElement(weights, 2.5)", "Join(weights)", "2.5", 0},
        {"ContainerInsertElement(weights, 'many')", "Join(weights)", "0", 0},
        {"ContainerInsertElement(counts, 2.5) ContainerInsertElement(counts, 3.5) "
         "ContainerInsertElement(counts, -2.5) ContainerInsertElement(counts, 1.4)",
         "Join(counts)", "2,4,-2,1", 0},
        {"ContainerInsertElement(counts, 'many')", "Join(counts)", "0", 0},
        {"ContainerInsertElement(flags, false) ContainerInsertElement(flags, 0)", "Join(flags)", "false,true",
         0},
        {"ContainerInsertElement(scenes, street)", "ContainerGetElement(scenes, 0) == street", "true", 0},
        {"ContainerInsertElement(scenes, 5)", "ContainerGetNumElements(scenes)", "0", 1},
        {"ContainerInsertElement(scenes, wave)", "ContainerGetNumElements(scenes)", "0", 1},
        {"ContainerInsertElement(scenes, names)", "ContainerGetNumElements(scenes)", "0", 1},
        {"ContainerInsertElement(groups, names)", "ContainerGetNumElements(groups)", "1", 1},
        // Any table reads as a vector, a resource's too.
        {"ContainerInsertElement(points, street)", "Join(points)", "0,0,0", 0},
        {"ContainerSetElement(scenes, 0, street)", "ContainerGetNumElements(scenes)", "0", 1},
    });
    // The handle stored names the scene's resource.
    Reset();
    ASSERT_TRUE(RunInThread("ContainerInsertElement(scenes, street)"));
    const SceneList* const scenes = mpSet->GetKeyValuePtr<SceneList>(Symbol("Scenes"));
    ASSERT_TRUE(scenes && scenes->GetSize() == 1);
    EXPECT_EQ((*scenes)[0].GetHandleObjectInfo()->mObjectName, "street.scene");

    // A resource whose name has no extension is held by the handle all the same.
    using SetList = DCArray<Handle<PropertySet>>;
    Expose(AddPropertySet("runtime set")->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(),
           "plain");
    mpSet->SetKeyValue<SetList>(Symbol("Sets"), SetList());
    ASSERT_TRUE(RunInThread("local sets = PropertyGet(hero, 'Sets') ContainerInsertElement(sets, plain) "
                            "ContainerInsertElement(sets, hero)"));
    const SetList* const sets = mpSet->GetKeyValuePtr<SetList>(Symbol("Sets"));
    ASSERT_TRUE(sets && sets->GetSize() == 2);
    EXPECT_EQ((*sets)[0].GetHandleObjectInfo()->mObjectName, "runtime set");
    EXPECT_EQ((*sets)[1].GetHandleObjectInfo()->mObjectName, "hero.prop");
}

// Arguments of the wrong kind: no container gives the failure results and changes nothing; a resource
// given as container is reported; a map keyed by other than text takes no key.
TEST_F(ContainerFunctions, WrongArguments) {
    RunCases({
        {"n = ContainerGetNumElements(hero)", "n", "0", 1},
        {"n = ContainerGetNumElements(5)", "n", "0", 1},
        {"n = ContainerGetElementName(hero, 0)", "n", "", 1},
        {"ContainerInsertElement({}, 'x')", "Join(names)", "ann,bob,cy", 1},
        {"ContainerSetElement(byId, 'k', 'v')", "Join(byId)", "seven", 1},
        {"ContainerInsertElement(byId, 'v', 'k')", "Join(byId)", "seven", 1},
        {"ContainerClear(street)", "ContainerGetNumElements(names)", "3", 1},
        {"ContainerClear(byId)", "ContainerGetNumElements(byId)", "0", 0},
    });
}

// A set named after the value is marked for save games, unless it is never kept in them; the mark
// comes first, even when nothing is stored.
TEST_F(ContainerFunctions, NamedSetIsMarkedForSaving) {
    struct Case {
        const char* statement;
        bool neverSaved;
        uint32_t flags;
    };
    const uint32_t saved = PropertySet::ePropFlag_InSaveGames;
    const uint32_t never = PropertySet::ePropFlag_NeverInSaveGames;
    const Case cases[] = {
        {"ContainerSetElement(names, 0, 'z', hero)", false, saved},
        {"ContainerSetElement(names, 9, 'z', 'hero.prop')", false, saved},
        {"ContainerSetElement(names, 0, 'z')", false, 0},
        {"ContainerRemoveElement(names, 0, hero)", false, saved},
        {"ContainerRemoveElement(names, 0)", false, 0},
        {"ContainerSetElement(names, 0, 'z', hero)", true, never},
        {"PropertyDontSaveInSaveGames(hero) ContainerSetElement(names, 0, 'z', hero)", false, never},
    };
    for (const Case& c : cases) {
        Reset();
        if (c.neverSaved)
            mpSet->SetPropertyFlags(never);
        ASSERT_TRUE(RunInThread(c.statement)) << c.statement;
        EXPECT_EQ(mpSet->GetPropertyFlags() & (saved | never), c.flags) << c.statement;
    }
}

// A container whose key is gone stands for nothing: the functions treat it as no container.
TEST_F(ContainerFunctions, ContainerOfARemovedKey) {
    ASSERT_TRUE(mpSet->RemoveKey(kNames));
    EXPECT_EQ(Eval("return ContainerGetNumElements(names)"), "0");
    EXPECT_EQ(Eval("return ContainerGetElement(names, 0)"), "nil");
    Eval("ContainerInsertElement(names, 'x') ContainerSetElement(names, 0, 'x') ContainerClear(names)");
    EXPECT_FALSE(mpSet->ExistKey(kNames, true));
}

// Reading a table may run script code that lets the container go (here its key is removed while the
// vector's fields are read): the store then stores nothing, instead of writing into a container that
// was freed.
TEST_F(ContainerFunctions, ContainerGoneWhileTheValueIsRead) {
    ASSERT_TRUE(RunInThread("ContainerInsertElement(points, setmetatable({}, {__index = function() "
                            "PropertyRemove(hero, 'Points') return 1 end}))"));
    EXPECT_FALSE(mpSet->ExistKey(Symbol("Points"), true));
    EXPECT_EQ(Eval("return ContainerGetNumElements(points)"), "0");
}

// The container object's "insert" stores through the same conversion once the functions are installed.
TEST_F(ContainerFunctions, ContainerObjectInsert) {
    EXPECT_EQ(Eval("return counts:insert(2.5)"), "2");
    EXPECT_EQ(Eval("return scores:insert('d', 4)"), "4");
    EXPECT_EQ(Eval("return scenes:insert(5)"), "nil");
}

// Reading the value may also put another container under the same key; the allocator may give it the
// freed one's place. The value read for the old element type must not be written into the new one.
TEST_F(ContainerFunctions, ContainerReplacedWhileTheValueIsRead) {
    ASSERT_TRUE(RunInThread(
        "ContainerInsertElement(points, setmetatable({}, {__index = function() "
        "PropertyRemove(hero, 'Points') PropertyCreate(hero, 'Points', 'DCArray<String>') return 1 end}))"));
    const DCArray<String>* const names = mpSet->GetKeyValuePtr<DCArray<String>>(Symbol("Points"));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->GetSize(), 0);
}

// An object a script read, stored after a change into the empty array "Kept" (made anew, as a change may
// have cleared the set's keys): how many elements the store made, and how many script errors it marked.
struct StaleObjectCase {
    const char* change; // run between the read and the store
    int stored;         // elements of Kept after the store
    size_t errors;
};
using Turns = DCArray<Quaternion>;
const Symbol kKept("Kept");

class StaleObjects : public ContainerFunctions {
protected:
    // `setUp` gives the keys their first values before each case; `read` is the expression whose object
    // is stored.
    void RunStaleCases(const std::function<void()>& setUp, const char* read,
                       const std::vector<StaleObjectCase>& cases) {
        for (const StaleObjectCase& c : cases) {
            setUp();
            mpSet->SetKeyValue<Turns>(kKept, Turns());
            TakeReports("ScriptError");
            ASSERT_TRUE(RunInThread(std::string("local turn = ") + read + " " + c.change +
                                    " PropertyCreate(hero, 'Kept', 'DCArray<Quaternion>') "
                                    "ContainerInsertElement(PropertyGet(hero, 'Kept'), turn)"))
                << c.change;
            EXPECT_EQ(TakeReports("ScriptError").size(), c.errors) << c.change;
            ASSERT_NE(Kept(), nullptr) << c.change;
            ASSERT_EQ(Kept()->GetSize(), c.stored) << c.change;
            if (c.stored) {
                EXPECT_EQ((*Kept())[0].z, 0.6f) << c.change;
            }
        }
    }
    const Turns* Kept() const { return mpSet->GetKeyValuePtr<Turns>(kKept); }
};

// A value that is no container comes to a script as an object of the key's value itself. Once the key
// no longer holds a value of that type there (removed, or made of another type), the object stands for
// nothing: storing it is reported and stores nothing, instead of copying memory that was freed. A new
// value of the same type in the key's place is what the object stands for from then on.
TEST_F(StaleObjects, ObjectOfAPropertyValueThatWent) {
    const Symbol turnKey("Turn");
    const auto setUp = [this, &turnKey] {
        mpSet->SetKeyValue<Quaternion>(turnKey, Quaternion(0.0f, 0.0f, 0.6f, 0.8f));
    };
    RunStaleCases(setUp, "PropertyGet(hero, 'Turn')",
                  {
                      {"", 1, 0},
                      {"PropertyRemove(hero, 'Turn')", 0, 1},
                      {"PropertyCreate(hero, 'Turn', 'float')", 0, 1},
                      {"PropertyClearKeys(hero)", 0, 1},
                  });

    // The key given a new value of its type in place: the object reads the new value.
    setUp();
    mpSet->SetKeyValue<Turns>(kKept, Turns());
    Eval("turn = PropertyGet(hero, 'Turn')");
    mpSet->SetKeyValue<Quaternion>(turnKey, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    TakeReports("ScriptError");
    ASSERT_TRUE(RunInThread("ContainerInsertElement(PropertyGet(hero, 'Kept'), turn)"));
    ASSERT_TRUE(Kept() && Kept()->GetSize() == 1);
    EXPECT_EQ((*Kept())[0].w, 1.0f);
    EXPECT_EQ((*Kept())[0].z, 0.0f);
}

// An element that is no container comes to a script as an object of the element itself, where the
// container keeps it. Once the container no longer holds it there (cleared, the element removed, its
// storage moved as it grew, the container itself gone), the object stands for nothing: storing it is
// reported and stores nothing, instead of copying memory that was freed or moved.
TEST_F(StaleObjects, ObjectOfAnElementThatWent) {
    const auto setUp = [this] {
        Turns turns;
        turns.PushBack(Quaternion(0.0f, 0.0f, 0.6f, 0.8f));
        mpSet->SetKeyValue<Turns>(Symbol("Turns"), turns);
        Eval("turns = PropertyGet(hero, 'Turns')");
    };
    RunStaleCases(setUp, "ContainerGetElement(turns, 0)",
                  {
                      {"", 1, 0},
                      {"ContainerInsertElement(turns, nil)", 1, 0},
                      {"ContainerClear(turns)", 0, 1},
                      {"ContainerRemoveElement(turns, 0)", 0, 1},
                      {"for i = 1, 64 do ContainerInsertElement(turns, nil) end", 0, 1},
                      {"PropertyRemove(hero, 'Turns')", 0, 1},
                  });
    // The element read by indexing the container, or from its iterator, is tied the same way.
    for (const char* read : {"turns[0]", "turns:iterator()()"})
        RunStaleCases(setUp, read, {{"", 1, 0}, {"ContainerClear(turns)", 0, 1}});
}

// An element of a container that keeps each element in a node of its own (a map, a list) stays where it
// is while the container changes around it: its object still stands for it after other elements come or
// go, and for nothing once it is removed itself or the container is cleared.
TEST_F(StaleObjects, ObjectOfAnElementInItsOwnNode) {
    const Quaternion kept(0.0f, 0.0f, 0.6f, 0.8f);
    const Quaternion other(0.0f, 0.0f, 0.0f, 1.0f);
    const auto byKey = [this, &kept, &other] {
        Map<String, Quaternion> turns;
        turns[String("a")] = other;
        turns[String("b")] = kept;
        turns[String("d")] = other;
        mpSet->SetKeyValue(Symbol("Turns"), turns);
        Eval("turns = PropertyGet(hero, 'Turns')");
    };
    RunStaleCases(byKey, "ContainerGetElement(turns, 'b')",
                  {
                      {"", 1, 0},
                      {"for i = 1, 64 do ContainerInsertElement(turns, nil, 'c' .. i) end", 1, 0},
                      {"ContainerRemoveElement(turns, 'a')", 1, 0},
                      {"ContainerRemoveElement(turns, 'd')", 1, 0},
                      {"ContainerRemoveElement(turns, 'b')", 0, 1},
                      {"ContainerClear(turns)", 0, 1},
                  });
    const auto inOrder = [this, &kept, &other] {
        List<Quaternion> turns;
        turns.push_back(other);
        turns.push_back(kept);
        turns.push_back(other);
        mpSet->SetKeyValue(Symbol("Turns"), turns);
        Eval("turns = PropertyGet(hero, 'Turns')");
    };
    RunStaleCases(inOrder, "ContainerGetElement(turns, 1)",
                  {
                      {"", 1, 0},
                      {"for i = 1, 64 do ContainerInsertElement(turns, nil) end", 1, 0},
                      {"ContainerRemoveElement(turns, 0)", 1, 0},
                      {"ContainerRemoveElement(turns, 2)", 1, 0},
                      {"ContainerRemoveElement(turns, 1)", 0, 1},
                      {"ContainerClear(turns)", 0, 1},
                  });
}

// A map key that is no plain value (a dialog object's id, as in a dialog's execution counts) comes to a
// loop as an object of the key where the map keeps it. Once the map no longer holds that key there
// (removed, cleared, the map itself gone), the object stands for nothing: storing it is reported and
// stores nothing, instead of copying the freed node's memory.
TEST_F(StaleObjects, ObjectOfAMapKeyThatWent) {
    using Ids = DCArray<DlgObjID>;
    const Symbol keptIds("KeptIds");
    const struct {
        const char* change;
        int stored;
        size_t errors;
    } cases[] = {
        {"", 1, 0},
        {"ContainerRemoveElement(seen, 0)", 0, 1},
        {"ContainerClear(seen)", 0, 1},
        {"PropertyRemove(hero, 'Seen')", 0, 1},
    };
    for (const auto& c : cases) {
        Map<DlgObjID, int32_t, DlgObjIDLess> seen;
        seen[DlgObjID("intro")] = 2;
        mpSet->SetKeyValue(Symbol("Seen"), seen);
        mpSet->SetKeyValue<Ids>(keptIds, Ids());
        Eval("seen = PropertyGet(hero, 'Seen')");
        TakeReports("ScriptError");
        ASSERT_TRUE(RunInThread(std::string("local id, count = seen:iterator()() ") + c.change +
                                " ContainerInsertElement(PropertyGet(hero, 'KeptIds'), id)"))
            << c.change;
        EXPECT_EQ(TakeReports("ScriptError").size(), c.errors) << c.change;
        const Ids* const kept = mpSet->GetKeyValuePtr<Ids>(keptIds);
        ASSERT_NE(kept, nullptr) << c.change;
        ASSERT_EQ(kept->GetSize(), c.stored) << c.change;
        if (c.stored) {
            EXPECT_EQ((*kept)[0], DlgObjID("intro")) << c.change;
        }
    }
}

// Damaged arguments anywhere: nothing crashes, failures give the failure results.
TEST_F(ContainerFunctions, DamagedArguments) {
    RunCases({
        {"", "ContainerGetElement(names, 1e300)", "nil", 0},
        {"", "ContainerGetElement(names, -1e300)", "nil", 0},
        {"", "ContainerGetElement(names, 1/0)", "nil", 0},
        {"", "ContainerGetElement(names)", "ann", 0},
        {"", "ContainerGetElement(scores, nil)", "1", 0},
        {"", "ContainerGetElement(names, {})", "ann", 0},
        {"", "ContainerGetElementName(scores, -1e300)", "a", 0},
        {"", "ContainerGetElementName(scores, 0/0)", "a", 0},
        {"ContainerClear(scores)", "ContainerGetElementName(scores, -1)", "", 0},
        {"ContainerRemoveElement(names, 1e300)", "Join(names)", "ann,bob,cy", 0},
        {"ContainerRemoveElement(names, 0/0)", "Join(names)", "ann,bob,cy", 0},
        {"ContainerRemoveElement(names)", "Join(names)", "bob,cy", 0},
        {"ContainerSetElement(names, 1e300, 'z')", "Join(names)", "ann,bob,cy", 1},
        {"ContainerSetElement(names, 0, 'z', 5)", "Join(names)", "z,bob,cy", 0},
        {"ContainerSetElement(names, 0, 'z', nil)", "Join(names)", "z,bob,cy", 0},
        // A plain table names no set: skipped without a report; the remove still happens.
        {"ContainerRemoveElement(names, 0, {})", "Join(names)", "bob,cy", 0},
        {"ContainerSetElement(names, 0, 'z', {})", "Join(names)", "z,bob,cy", 0},
        {"ContainerInsertElement()", "Join(names)", "ann,bob,cy", 0},
        {"ContainerSetElement()", "Join(names)", "ann,bob,cy", 0},
        {"ContainerRemoveElement()", "Join(names)", "ann,bob,cy", 0},
        {"ContainerClear()", "Join(names)", "ann,bob,cy", 0},
        // A third argument that is no text is the empty key, which sorts first.
        {"ContainerInsertElement(scores, 5, nil)", "Join(scores)", "5,1,2,3", 0},
        {"ContainerInsertElement(scores, 5, {})", "Join(scores)", "5,1,2,3", 0},
        {"ContainerInsertElement(names, 'q', 'key')", "Join(names)", "ann,bob,cy,q", 0},
        {"ContainerInsertElement(counts, 0/0)", "ContainerGetNumElements(counts)", "1", 0},
        {"ContainerInsertElement(counts, 1e300)", "ContainerGetNumElements(counts)", "1", 0},
        {"ContainerInsertElement(weights, 0/0)", "ContainerGetNumElements(weights)", "1", 0},
        {"ContainerInsertElement(points, {x = 0/0})", "ContainerGetNumElements(points)", "1", 0},
        {"ContainerInsertElement(names, ContainerInsertElement)", "Join(names)", "ann,bob,cy,", 0},
        {"ContainerInsertElement(groups, {})", "ContainerGetNumElements(groups)", "1", 1},
        {"ContainerSetElement(groups, 0, nil)", "Join(ContainerGetElement(groups, 0))", "", 0},
        {"local g = ContainerGetElement(groups, 0) ContainerClear(groups) ContainerInsertElement(g, 'x')",
         "ContainerGetNumElements(groups)", "0", 0},
        {"g = ContainerGetElement(groups, 0) ContainerRemoveElement(groups, 0)",
         "ContainerGetNumElements(g) .. tostring(ContainerGetElement(g, 0))", "0nil", 0},
    });
}

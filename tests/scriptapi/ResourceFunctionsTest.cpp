// The resource script functions over the script functions' test game, with property sets as the
// resources: making them (in the pack folder, a folder below it, the save folder, or in memory only),
// finding, loading, unloading, saving, reverting and deleting them, the loading call and manifests.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "object/Handle.h"
#include "object/PropertySet.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <filesystem>

namespace cvtest {
namespace {

using ResourceFunctions = ScriptApiTest;

} // namespace

// What Create makes, where, and when it refuses: a file of that name exists already, the extension names
// no type, or the folder lies outside the mounted folders.
TEST_F(ResourceFunctions, CreateTable) {
    WriteFile(GameFolder::ePack, "taken.prop", "x");
    struct Case {
        const char* call;
        const char* result;
        const char* file; // the file made, relative to the temporary folder; null: none
    };
    const Case cases[] = {
        {"Create('journal.prop')", "true", "pack/journal.prop"},
        {"Create('taken.prop')", "false", nullptr},
        {"Create('notes.nosuchtype')", "false", nullptr},
        {"Create('chapters/one/map.prop')", "true", "pack/chapters/one/map.prop"},
        {"Create('user.prop', true)", "true", "save/user.prop"},
        {"Create('memory.prop', false, true)", "true", nullptr},
        {"Create('/elsewhere/outside.prop')", "false", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("return tostring(") + c.call + ")"), c.result) << c.call;
        if (c.file) {
            EXPECT_TRUE(std::filesystem::is_regular_file(mTemp.Path() + "/" + c.file)) << c.call;
        }
    }
    EXPECT_EQ(mTemp.ReadFile("pack/taken.prop"), "x");
    EXPECT_FALSE(std::filesystem::exists("/elsewhere/outside.prop"));
    // A memory-only resource exists without a file.
    EXPECT_EQ(Eval("return tostring(ResourceExists('memory.prop'))"), "true");
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() + "/pack/memory.prop"));
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() + "/save/memory.prop"));
    EXPECT_EQ(Eval("return tostring(ResourceExists('never.prop'))"), "false");
}

// Loading a name twice gives the same resource object; a table comes back as it is; a name that cannot
// be loaded gives nil; the name of a resource object is its entry's, anything else has none.
TEST_F(ResourceFunctions, LoadAndNames) {
    Eval("Create('journal.prop')");
    EXPECT_EQ(Eval("return tostring(Load('journal.prop') == Load('JOURNAL.prop'))"), "true");
    EXPECT_EQ(Eval("local t = {} return tostring(Load(t) == t)"), "true");
    EXPECT_EQ(Eval("return tostring(Load('missing.prop'))"), "nil");
    EXPECT_EQ(Eval("return tostring(Load(7))"), "nil");
    EXPECT_EQ(Eval("return ResourceGetName(Load('journal.prop'))"), "journal.prop");
    EXPECT_EQ(Eval("return '[' .. ResourceGetName('journal.prop') .. ']'"), "[]");
    EXPECT_EQ(Eval("return tostring(ResourceExists(Load('journal.prop')))"), "true");
    EXPECT_EQ(Eval("return tostring(PreLoad('journal.prop') == Load('journal.prop'))"), "true");
    EXPECT_EQ(Eval("return tostring(PreloadAsync('journal.prop', 2))"), "false");
}

// An unlocked resource unloads; a locked one and one marked never to unload stay.
TEST_F(ResourceFunctions, UnloadKeepsLockedAndNonPurgeable) {
    Eval("Create('a.prop') Create('b.prop') Create('c.prop') Load('a.prop') Load('b.prop') Load('c.prop')");
    mCache.FindObject(String("b.prop"))->ModifyLockCount(1);
    Eval("ResourceSetNonPurgable('c.prop', true)");
    Eval("Unload('a.prop') Unload('b.prop') Unload('c.prop')");
    EXPECT_EQ(mCache.FindObject(String("a.prop"))->mpObject, nullptr);
    EXPECT_NE(mCache.FindObject(String("b.prop"))->mpObject, nullptr);
    EXPECT_NE(mCache.FindObject(String("c.prop"))->mpObject, nullptr);
    mCache.FindObject(String("b.prop"))->ModifyLockCount(-1);
    Eval("ResourceSetNonPurgable('c.prop', false) Unload('c.prop')");
    EXPECT_EQ(mCache.FindObject(String("c.prop"))->mpObject, nullptr);
}

// UnloadAll lets go of every resource that may go, as Unload of each would: a locked one, one marked
// never to unload and a set changed in memory keep their objects; one unloaded loads again from its file
// when next used. It gives no results.
TEST_F(ResourceFunctions, UnloadAllKeepsWhatMayNotGo) {
    Eval("Create('a.prop') Create('b.prop') Create('c.prop') Create('d.prop')");
    Eval("Load('a.prop') Load('b.prop') Load('c.prop') PropertyCreate('d.prop', 'Chapter', 'int', 4)");
    mCache.FindObject(String("b.prop"))->ModifyLockCount(1);
    Eval("ResourceSetNonPurgable('c.prop', true)");
    EXPECT_EQ(Eval("return select('#', UnloadAll(1, 2))"), "0");
    EXPECT_EQ(mCache.FindObject(String("a.prop"))->mpObject, nullptr);
    EXPECT_NE(mCache.FindObject(String("b.prop"))->mpObject, nullptr);
    EXPECT_NE(mCache.FindObject(String("c.prop"))->mpObject, nullptr);
    EXPECT_EQ(Eval("return PropertyGet('d.prop', 'Chapter')"), "4");
    EXPECT_EQ(Eval("return tostring(PropertyNumKeys('a.prop'))"), "0");
    EXPECT_NE(mCache.FindObject(String("a.prop"))->mpObject, nullptr);
    mCache.FindObject(String("b.prop"))->ModifyLockCount(-1);
}

// Save writes the resource's present state to its file; Revert reads the file again; Save of a name of
// no type fails.
TEST_F(ResourceFunctions, SaveAndRevert) {
    Eval("Create('journal.prop')");
    EXPECT_EQ(Eval("local j = Load('journal.prop') PropertyCreate(j, 'Chapter', 'int', 2)\n"
                   "return tostring(Save(j))"),
              "true");
    EXPECT_EQ(Eval("local j = Load('journal.prop') PropertySet(j, 'Chapter', 9)\n"
                   "local reverted = Revert(j)\n"
                   "return tostring(reverted) .. ' ' .. PropertyGet(Load('journal.prop'), 'Chapter')"),
              "true 2");
    EXPECT_EQ(Eval("return tostring(Save('thing.nosuchtype'))"), "false");
    EXPECT_EQ(Eval("return tostring(Revert('thing.nosuchtype'))"), "false");
}

// ResourceDelete takes the resource out of the cache and its file off the disk; a script that still holds
// its object sees no resource there.
TEST_F(ResourceFunctions, DeleteRemovesEntryAndFile) {
    Eval("Create('journal.prop') held = Load('journal.prop')");
    EXPECT_EQ(Eval("return tostring(ResourceDelete('journal.prop', 'ignored'))"), "true");
    EXPECT_EQ(Eval("return tostring(ResourceExists('journal.prop'))"), "false");
    EXPECT_FALSE(std::filesystem::exists(mTemp.Path() + "/pack/journal.prop"));
    EXPECT_EQ(Eval("return '[' .. ResourceGetName(held) .. ']'"), "[]");
    EXPECT_EQ(Eval("return tostring(ResourceDelete('thing.nosuchtype'))"), "false");
}

// A record made in memory (no cache entry, nothing loaded from a file) is no resource to delete: the
// answer is false and the file of the same name on the disk stays.
TEST_F(ResourceFunctions, DeleteRefusesARecordMadeInMemory) {
    WriteFile(GameFolder::ePack, "journal.prop", "kept");
    PropertySet made;
    const Handle<PropertySet> handle = Handle<PropertySet>::CreateForObject(
        String("journal.prop"), GetMetaClassDescription<PropertySet>(), &made);
    ScriptPushHandleObject(L, handle);
    lua_setglobal(L, "made");
    EXPECT_EQ(Eval("return tostring(ResourceDelete(made))"), "false");
    EXPECT_EQ(mTemp.ReadFile("pack/journal.prop"), "kept");
    EXPECT_EQ(Eval("return ResourceGetName(made)"), "journal.prop");
}

// The loading call: a new text replaces the old one at once and holds back four frames of drawing; an
// empty text waits for the next rendered frame.
TEST_F(ResourceFunctions, LoadingCall) {
    Eval("ResourceSetLoadingCall('ShowSpinner()')");
    EXPECT_EQ(Eval("return ResourceGetLoadingCall()"), "ShowSpinner()");
    Eval("ResourceSetLoadingCall('')");
    EXPECT_EQ(Eval("return ResourceGetLoadingCall()"), "ShowSpinner()");
    mCache.CommitLoadingCall();
    EXPECT_EQ(Eval("return '[' .. ResourceGetLoadingCall() .. ']'"), "[]");
}

// A manifest written by one run names every cached resource; loaded back it loads each of them, and a
// damaged manifest loads none. Names stay in the home folder: a folder part is dropped.
TEST_F(ResourceFunctions, ManifestRoundTrip) {
    Eval("Create('a.prop') Create('b.prop') Load('a.prop') Load('b.prop')");
    Eval("ResourceSaveManifest('../level1.manifest')");
    ASSERT_TRUE(std::filesystem::is_regular_file(mTemp.Path() + "/pack/level1.manifest"));
    Eval("Unload('a.prop') Unload('b.prop')");
    ASSERT_EQ(mCache.FindObject(String("a.prop"))->mpObject, nullptr);
    Eval("ResourceLoadManifest('level1.manifest')");
    EXPECT_NE(mCache.FindObject(String("a.prop"))->mpObject, nullptr);
    EXPECT_NE(mCache.FindObject(String("b.prop"))->mpObject, nullptr);

    const std::string whole = mTemp.ReadFile("pack/level1.manifest");
    WriteFile(GameFolder::ePack, "damaged.manifest", whole.substr(0, whole.size() - 6));
    Eval("Unload('a.prop') Unload('b.prop')");
    TakeLines();
    Eval("ResourceLoadManifest('damaged.manifest')");
    EXPECT_EQ(mCache.FindObject(String("a.prop"))->mpObject, nullptr);
    EXPECT_EQ(mCache.FindObject(String("b.prop"))->mpObject, nullptr);
    EXPECT_FALSE(TakeReports("FileSystem").empty());
}

// The purges read their arguments and change nothing; the last one hands its arguments back.
TEST_F(ResourceFunctions, PurgesChangeNothing) {
    Eval("Create('a.prop') Load('a.prop')");
    EXPECT_EQ(Eval("return select('#', ResourcePurge('*.prop', true))"), "0");
    EXPECT_EQ(Eval("return select('#', ResourcePurgeToCeiling(0))"), "0");
    EXPECT_EQ(Eval("return ResourcePurgeUnreferencedObjects('kept', 2)"), "kept");
    EXPECT_NE(mCache.FindObject(String("a.prop"))->mpObject, nullptr);
}

} // namespace cvtest

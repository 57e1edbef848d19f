// The demo's agent map as the build made it: the demo's preference file names demo.amap under
// "Agent Map", and the game's map loads from the pack folder with the hero played by Hero.
#include "app/GameEngine.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/AgentMap.h"
#include "tests/support/ConsoleErrorCount.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

TEST(DemoAgentMap, LoadsAsTheGamesMap) {
    RegisterMetaClassDescriptions();
    FileSysBase fs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* const pack =
        new DirectoryWin32(String(cvtest::TestPath(CV_DEMO_FOLDER) + "/Pack/default"), true);
    fs.AddDirectory(pack, false);
    fs.SetLocation(FileSysBase::eLocation_Pack, pack);
    {
        ObjCacheManager cache;
        ASSERT_NE(GameEngine::CreateBare(), nullptr);
        const cvtest::ConsoleErrorCount errors;
        const Handle<PropertySet> defaults(String("prefs_agentmap.prop"));
        ASSERT_NE(defaults.GetObject(), nullptr);
        GameEngine::GetPreferences()->AddParent(defaults);
        const Handle<AgentMap> map = AgentMap::GetGameAgentMap();
        EXPECT_EQ(map.GetObjectName(), String("demo.amap"));
        EXPECT_TRUE(map.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_Loaded));
        ASSERT_NE(map.GetObject(), nullptr);
        EXPECT_EQ(map.GetObject()->AgentToActor(String("hero")), String("Hero"));
        EXPECT_EQ(map.GetObject()->ModelToAgents(String("hero.d3dmesh")), String("hero"));
        EXPECT_EQ(errors.Errors(), 0);
        GameEngine::DestroyBare();
        cache.Shutdown();
    }
    fs.RemoveDirectory(pack);
    delete pack;
}

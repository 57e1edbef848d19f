// cvpack's amap command: the text form of an agent map becomes the engine's ".amap" file that reads back
// with its agents, actors and models; the demo's map names the hero's actor; a missing source fails and
// leaves no file.
#include "tools/PackTool.h"

#include "foundation/String.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/AgentMap.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

bool ReadAgentMapFile(const std::string& file, AgentMap& map) {
    return cvtest::ReadDescribed(std::vector<uint8_t>(file.begin(), file.end()), map);
}

} // namespace

// Agents with actors and models, an agent line without an actor ignored, comments skipped; the output
// counts the agents.
TEST(AgentMapTool, TextBecomesTheMapFile) {
    RegisterMetaClassDescriptions();
    cvtest::TempDir temp;
    const std::string source = temp.WriteFile("cast.txt", "# Agent Actor [Model1 [... [Model N]]]\n\n"
                                                          "hero Hero hero.d3dmesh cape.d3dmesh\r\n"
                                                          "guard\tNight_Watch guard.d3dmesh\n"
                                                          "lamp\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"amap", source, temp.Path() + "/cast.amap"}, output), ePackTool_Done)
        << output.mErr;
    EXPECT_NE(output.mOut.find("cast.amap (2 agents)"), std::string::npos) << output.mOut;
    AgentMap map;
    ASSERT_TRUE(ReadAgentMapFile(temp.ReadFile("cast.amap"), map));
    EXPECT_EQ(map.maAgents.size(), 2u);
    EXPECT_EQ(map.AgentToActor(String("hero")), String("Hero"));
    EXPECT_EQ(map.AgentToModels(String("hero")), String("cape.d3dmesh"));
    EXPECT_EQ(map.ActorToAgent(String("night_watch")), String("guard"));
    EXPECT_EQ(map.ModelToAgents(String("guard.d3dmesh")), String("guard"));
}

// The demo's map: the hero is played by Hero and uses his mesh.
TEST(AgentMapTool, DemoMap) {
    RegisterMetaClassDescriptions();
    cvtest::TempDir temp;
    PackToolOutput output;
    const std::string source = cvtest::TestPath(CV_DEMO_PACK) + "/demo.amap.txt";
    ASSERT_EQ(RunPackTool({"amap", source, temp.Path() + "/demo.amap"}, output), ePackTool_Done)
        << output.mErr;
    AgentMap map;
    ASSERT_TRUE(ReadAgentMapFile(temp.ReadFile("demo.amap"), map));
    EXPECT_EQ(map.AgentToActor(String("hero")), String("Hero"));
    EXPECT_EQ(map.ActorToAgent(String("Hero")), String("hero"));
    EXPECT_EQ(map.AgentToModels(String("hero")), String("hero.d3dmesh"));
}

// A source that cannot be read fails with the reason and writes nothing; a missing argument is a usage
// error.
TEST(AgentMapTool, Failures) {
    cvtest::TempDir temp;
    PackToolOutput output;
    EXPECT_EQ(RunPackTool({"amap", temp.Path() + "/none.txt", temp.Path() + "/none.amap"}, output),
              ePackTool_Failed);
    EXPECT_FALSE(output.mErr.empty());
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/none.amap"));
    PackToolOutput usage;
    EXPECT_EQ(RunPackTool({"amap", temp.Path() + "/cast.txt"}, usage), ePackTool_BadUsage);
}

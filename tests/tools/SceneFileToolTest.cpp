// cvpack's scene command: a scene given as text becomes the engine's ".scene" file that reads back with
// its agents, base sets and keys; the demo's scene writes the same bytes every time; mistakes fail with
// their line and leave no file.
#include "tools/PackTool.h"

#include "dialog/Dlg.h"
#include "foundation/CRC32.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "scene/AgentKeys.h"
#include "scene/Scene.h"
#include "script/ScriptTypeGlue.h"
#include "tests/scene/SceneRecordNames.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <gtest/gtest.h>

namespace {

// The demo scene's file as the format gives it.
constexpr size_t kDemoSceneBytes = 7449;
// Taken over the whole file with a starting value of 0, and checked beside the byte count, so a
// change that keeps the length at 7449 still shows.
constexpr uint32_t kDemoSceneCrc = 0x7649A077u;

// Loads a scene from bytes held in memory, with no file on disk. It returns false if the stream
// will not open or the scene will not serialize; the && skips the second step when the first
// fails, and the stream is closed on both paths.
bool ReadScene(const std::string& file, Scene& scene) {
    // The memory file takes a pointer to a vector, so the string's bytes are copied into one. It
    // is declared before the memory file and the stream, and so is destroyed after both.
    std::vector<uint8_t> bytes(file.begin(), file.end());
    MetaStreamMemoryFile memory("read.scene", &bytes);
    MetaStream stream;
    const bool ok = stream.OpenFromFile(&memory, MetaStream::eMetaStream_Read) &&
                    PerformMetaSerialize(stream, &scene, GetMetaClassDescription<Scene>());
    stream.Close();
    return ok;
}

// Runs the scene command in this process on the demo's text, writes the result under the given
// name in the temp directory and returns what was written. The caller's TempDir must outlive the
// call, since it owns the place written to.
std::string MakeDemoScene(cvtest::TempDir& temp, const char* name) {
    PackToolOutput output;
    const std::string source = cvtest::TestPath(CV_DEMO_PACK) + "/demo.scene.txt";
    // EXPECT is used because an ASSERT can't return from a function that gives back a value. After
    // a failed run the tool's error text is printed and the code goes on to read the file.
    EXPECT_EQ(RunPackTool({"scene", source, temp.Path() + "/" + name}, output), ePackTool_Done)
        << output.mErr;
    return temp.ReadFile(name);
}

} // namespace

// The demo's scene reads back with its five agents in order, the hero's base set by name and the keys
// the text gives over the defaults; writing it again gives the same bytes, and the bytes are those the
// format has always given for it.
TEST(SceneFileTool, DemoSceneReadsBackEqualAndStable) {
    cvtest::TempDir temp;
    const std::string first = MakeDemoScene(temp, "first.scene");
    const std::string second = MakeDemoScene(temp, "second.scene");
    // The two runs differ only in the output's name, so equal bytes also show that this name does
    // not reach the file's contents.
    EXPECT_EQ(first, second);

    // Declared outside the inner block so that the scene and the handles are destroyed before the
    // cache is shut down.
    ObjCacheManager cache;
    {
        Scene scene;
        ASSERT_TRUE(ReadScene(first, scene));
        // The bytes were written as first.scene and read under the name read.scene, so demo.scene
        // can only come from the data itself.
        EXPECT_EQ(scene.GetName(), String("demo.scene"));
        // The scene's own name comes first and fifteen names follow. Comparing whole vectors
        // checks the order and the count as well as the spelling.
        EXPECT_EQ(cvtest::RecordNames(scene),
                  (std::vector<std::string>{"demo.scene", "hero", "cam", "lamplighter", "lamp", "lantern",
                                            "choice1", "choice2", "quay", "water", "lamppost", "crates",
                                            "boat", "sign", "gate", "pip"}));
        Scene::AgentInfo* const hero = scene.FindAgentInfo(Symbol("hero"));
        ASSERT_NE(hero, nullptr);
        const auto& parents = hero->mAgentSceneProps.GetParentList();
        // The size is asserted first because the steps below walk to fixed places and would run
        // past the end of a shorter list. The front, the offsets 1 to 8 and the back together
        // cover all ten parents, so their order is fixed too.
        ASSERT_EQ(parents.size(), 10u);
        EXPECT_EQ(parents.front().GetObjectName(), String("class_hero.prop"));
        EXPECT_EQ(std::next(parents.begin())->GetObjectName(), String("module_text.prop"));
        EXPECT_EQ(std::next(parents.begin(), 2)->GetObjectName(), String("module_renderable.prop"));
        EXPECT_EQ(std::next(parents.begin(), 3)->GetObjectName(), String("module_skeleton.prop"));
        EXPECT_EQ(std::next(parents.begin(), 4)->GetObjectName(), String("module_selectable.prop"));
        EXPECT_EQ(std::next(parents.begin(), 5)->GetObjectName(), String("module_walk_animator.prop"));
        EXPECT_EQ(std::next(parents.begin(), 6)->GetObjectName(), String("module_footsteps.prop"));
        EXPECT_EQ(std::next(parents.begin(), 7)->GetObjectName(), String("module_style.prop"));
        EXPECT_EQ(std::next(parents.begin(), 8)->GetObjectName(), String("module_path_to.prop"));
        EXPECT_EQ(parents.back().GetObjectName(), String("module_lipsync.prop"));
        Handle<D3DMesh> mesh;
        EXPECT_TRUE(hero->mAgentSceneProps.GetKeyValue(Symbol("D3D Mesh"), mesh, false));
        EXPECT_EQ(mesh.GetObjectName(), String("hero.d3dmesh"));
        BlendMode blending;
        EXPECT_TRUE(hero->mAgentSceneProps.GetKeyValue(Symbol("hero - Alpha Mode"), blending, false));
        EXPECT_EQ(blending.mVal, 1);
        Vector3 position;
        EXPECT_TRUE(hero->mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, position, false));
        EXPECT_EQ(position, Vector3(0.0f, 0.0f, 2.0f));
        // Starts as the opposite of the expected value, so a lookup that leaves it untouched can't
        // pass. The flags, the range and the rotation below are set up in the same way.
        bool visible = true;
        EXPECT_TRUE(scene.FindAgentInfo(Symbol("lamp"))
                        ->mAgentSceneProps.GetKeyValue(kSceneKeyStartVisibility, visible, false));
        EXPECT_FALSE(visible);
        Scene::AgentInfo* const lamp = scene.FindAgentInfo(Symbol("lamp"));
        // Must hold before front() is called, which is undefined on an empty list.
        ASSERT_EQ(lamp->mAgentSceneProps.GetParentList().size(), 1u);
        EXPECT_EQ(lamp->mAgentSceneProps.GetParentList().front().GetObjectName(),
                  String("module_light.prop"));
        float range = 0.0f;
        EXPECT_TRUE(lamp->mAgentSceneProps.GetKeyValue(Symbol("Light Max Distance"), range, false));
        EXPECT_EQ(range, 9.0f);
        // The lantern's own light is out until the conversation lights it.
        bool lanternOn = true;
        EXPECT_TRUE(scene.FindAgentInfo(Symbol("lantern"))
                        ->mAgentSceneProps.GetKeyValue(Symbol("Light Turned On"), lanternOn, false));
        EXPECT_FALSE(lanternOn);
        // The harbour's pieces are drawn as their meshes; the lamplighter rolls the cursor over.
        const struct {
            const char* agent;
            const char* mesh;
        } pieces[] = {{"quay", "quay.d3dmesh"},         {"water", "water.d3dmesh"},
                      {"lamppost", "lamppost.d3dmesh"}, {"crates", "crates.d3dmesh"},
                      {"boat", "boat.d3dmesh"},         {"lamplighter", "lamplighter.d3dmesh"}};
        // Each row goes through the same checks, and the agent's name is added to the messages so
        // that a failure tells which row it came from.
        for (const auto& piece : pieces) {
            Scene::AgentInfo* const info = scene.FindAgentInfo(Symbol(piece.agent));
            ASSERT_NE(info, nullptr) << piece.agent;
            Handle<D3DMesh> pieceMesh;
            EXPECT_TRUE(info->mAgentSceneProps.GetKeyValue(Symbol("D3D Mesh"), pieceMesh, false))
                << piece.agent;
            EXPECT_EQ(pieceMesh.GetObjectName(), String(piece.mesh)) << piece.agent;
            // Only the first parent is compared, so a piece may have more after it, as the
            // lamplighter does.
            EXPECT_EQ(info->mAgentSceneProps.GetParentList().front().GetObjectName(),
                      String("module_renderable.prop"))
                << piece.agent;
        }
        const auto& lamplighterParents =
            scene.FindAgentInfo(Symbol("lamplighter"))->mAgentSceneProps.GetParentList();
        // Searches the whole list because only the parent's presence matters here, not its place.
        // It can't be the first one, which the loop above expects to be module_renderable.prop.
        EXPECT_NE(std::find_if(lamplighterParents.begin(), lamplighterParents.end(),
                               [](const auto& parent) {
                                   return parent.GetObjectName() == String("module_rollover.prop");
                               }),
                  lamplighterParents.end());
        // Four ones differ from the expected 0, 0, 0, 1 in the first three parts, so an unwritten
        // result is caught.
        Quaternion rotation(1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(scene.FindAgentInfo(Symbol("cam"))
                        ->mAgentSceneProps.GetKeyValue(kSceneKeyStartQuaterion, rotation, false));
        EXPECT_EQ(rotation, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        bool transient = true;
        EXPECT_TRUE(hero->mAgentSceneProps.GetKeyValue(kSceneKeyTransient, transient, false));
        EXPECT_FALSE(transient);
        // The sign's own words, and the Dlg text node whose words it shows instead.
        String words;
        EXPECT_TRUE(scene.FindAgentInfo(Symbol("sign"))
                        ->mAgentSceneProps.GetKeyValue(Symbol("Text String"), words, false));
        EXPECT_EQ(words, String("QUAY"));
        Handle<Dlg> source;
        EXPECT_TRUE(scene.FindAgentInfo(Symbol("sign"))
                        ->mAgentSceneProps.GetKeyValue(Symbol("Text Dialog 2.0 File"), source, false));
        // Compared without regard to case, unlike the other object names in this test, so the
        // spelling's case is left open.
        EXPECT_TRUE(source.GetObjectName().EqualsIgnoreCase("intro.dlog"));
        String node;
        EXPECT_TRUE(scene.FindAgentInfo(Symbol("sign"))
                        ->mAgentSceneProps.GetKeyValue(Symbol("Text Dialog 2.0 Node Name"), node, false));
        EXPECT_EQ(node, String("sign"));
    }
    // Comes after the block has closed, when the scene and its handles no longer exist.
    cache.Shutdown();

    // Pinned: a change here changes every scene file the tool has made.
    EXPECT_EQ(first.size(), size_t(kDemoSceneBytes));
    // Checking the first file is enough, since the second was compared with it above.
    EXPECT_EQ(CRC32(0, first.data(), first.size()), kDemoSceneCrc);
}

// A line the scene text cannot hold fails with its line number and leaves no file.
TEST(SceneFileTool, MistakesFailWithTheirLine) {
    const struct {
        const char* mText;
        const char* mReason;
    } kCases[] = {
        {"agent hero\n", ":1: the text starts with \"scene <name>\""},
        {"scene a.scene\nscene b.scene\n", ":2: the scene's name must come once"},
        {"scene a.scene\nparent class.prop\n", ":2: a line of an agent before"},
        {"scene a.scene\nagent hero\nagent HERO\n", ":3: the agent \"HERO\" is given twice"},
        {"scene a.scene\nagent hero\nparent a.prop\nparent A.prop\n",
         ":4: the parent \"A.prop\" is given twice"},
        {"scene a.scene\nagent hero\nvector3 Scene: Start Position = 1 2\n", ":3: not three finite numbers"},
        {"scene a.scene\nagent hero\nbool Mood = true\nbool mood = false\n",
         ":4: the key \"mood\" is given twice"},
        {"# nothing but a comment\n", "no \"scene <name>\" line"},
    };
    for (const auto& c : kCases) {
        // A new directory for each case, so an a.scene left by one case can't affect the check in
        // the next.
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("scene.txt", c.mText);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"scene", source, temp.Path() + "/a.scene"}, output), ePackTool_Failed)
            << c.mText;
        // Looks for the reason anywhere in the error text, so whatever stands before the colon and
        // line number is not pinned.
        EXPECT_NE(output.mErr.find(c.mReason), std::string::npos) << c.mText << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/a.scene")) << c.mText;
    }
}

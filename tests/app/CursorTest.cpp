// Cursors: defaults and the look read from property sets (with the locks their handles hold), the
// list, positions with the letterbox and the window, rollover, and the module's default file.
#include "app/input/Cursor.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/FileSysBase.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "platform/FileSystem.h"
#include "platform/HeadlessWindowSystem.h"
#include "tests/app/InputTestSupport.h"

#include <gtest/gtest.h>

namespace cvtest {

// The renderer's texture as far as these tests need it: a type described under its name, so that
// property sets can hold handles of the texture handle type.
struct CursorTestTexture {
    int32_t mUnused = 0;
};

} // namespace cvtest

template <> struct MetaTypeTable<cvtest::CursorTestTexture> {
    static constexpr const char* kName = "class C3Texture";
    static constexpr const char* kExtension = "d3dtx";
};

namespace cvtest {
namespace {

using TextureHandle = Handle<CursorTestTexture>;

class CursorTest : public InputTest {
protected:
    void TearDown() override {
        Cursor::ReleaseAllResources();
        Cursor::DestroyAll();
        for (PropertySet* set : mSets)
            delete set;
        mSets.clear();
        InputTest::TearDown();
    }
    // A property set outside the cache, held through its own record.
    Handle<PropertySet> MakeSet() {
        mSets.push_back(new PropertySet);
        return mSets.back()->GetHandle();
    }
    static PropertySet& SetOf(const Handle<PropertySet>& handle) { return *handle.GetObject(); }
    // A look of that cursor size only.
    Handle<PropertySet> MakeSizedSet(float size) {
        const Handle<PropertySet> set = MakeSet();
        SetOf(set).SetKeyValue(Symbol("Cursor Size"), size);
        return set;
    }
    // The agent gets a Rollover object lending the cursor that look.
    static void GiveRollover(FakeAgent& agent, const Handle<PropertySet>& look) {
        agent.mbHasRollover = true;
        agent.mhRolloverProperties = look;
    }

    std::vector<PropertySet*> mSets;
};

TEST_F(CursorTest, DefaultsAndProperties) {
    Cursor::CreateDefault();
    Cursor::CreateDefault();
    ASSERT_EQ(Cursor::GetCount(), 1);
    Cursor* const cursor = Cursor::GetFirst();
    EXPECT_FALSE(cursor->IsVisible());
    EXPECT_TRUE(cursor->IsEnabled());
    EXPECT_EQ(cursor->GetSize(), 24.0f);
    EXPECT_EQ(cursor->GetColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    float x = 0.0f;
    float y = 0.0f;
    cursor->GetOffset(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_TRUE(cursor->GetTexture().IsEmpty());

    const Handle<PropertySet> sized = MakeSet();
    SetOf(sized).SetKeyValue(Symbol("Cursor Size"), 40.0f);
    cursor->SetProperties(sized);
    EXPECT_EQ(cursor->GetSize(), 40.0f);
    EXPECT_EQ(cursor->GetColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    cursor->GetOffset(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_TRUE(cursor->GetTexture().IsEmpty());
    // The base and the current handle each hold a lock.
    EXPECT_EQ(sized.GetHandleObjectInfo()->mLockCount, 2);

    // Keys of another type are passed over; a parent's keys count.
    const Handle<PropertySet> parent = MakeSet();
    SetOf(parent).SetKeyValue(Symbol("Cursor Offset X"), 3.0f);
    SetOf(parent).SetKeyValue(Symbol("Cursor Color"), Color(0.5f, 0.25f, 0.0f, 1.0f));
    const Handle<PropertySet> child = MakeSet();
    SetOf(child).AddParent(parent);
    SetOf(child).SetKeyValue(Symbol("Cursor Size"), int32_t(12));
    cursor->SetProperties(child);
    EXPECT_EQ(cursor->GetSize(), 40.0f);
    EXPECT_EQ(cursor->GetColor(), Color(0.5f, 0.25f, 0.0f, 1.0f));
    cursor->GetOffset(x, y);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(sized.GetHandleObjectInfo()->mLockCount, 0);

    Cursor::ReleaseAllResources();
    EXPECT_EQ(child.GetHandleObjectInfo()->mLockCount, 0);
    EXPECT_TRUE(cursor->GetBaseProperties().IsEmpty());
}

// The texture comes from the key whether or not it is there: a set without it leaves none.
TEST_F(CursorTest, Texture) {
    Cursor* const cursor = Cursor::Create();
    HandleObjectInfo* const texture =
        HandleObjectInfo::Create("arrow.d3dtx", GetMetaClassDescription<CursorTestTexture>(), nullptr);
    const TextureHandle textureHandle(texture);
    const Handle<PropertySet> withTexture = MakeSet();
    SetOf(withTexture).SetKeyValue(Symbol("Cursor Texture"), textureHandle);
    cursor->SetProperties(withTexture);
    EXPECT_EQ(cursor->GetTexture().GetHandleObjectInfo(), texture);
    EXPECT_EQ(texture->mLockCount, 1);

    cursor->SetProperties(MakeSet());
    EXPECT_TRUE(cursor->GetTexture().IsEmpty());
    EXPECT_EQ(texture->mLockCount, 0);
}

TEST_F(CursorTest, ListAndMissingCursors) {
    Cursor::Create();
    Cursor::Create();
    EXPECT_EQ(Cursor::Get(1)->GetIndex(), 1);
    EXPECT_EQ(Cursor::Get(-1), nullptr);
    EXPECT_EQ(Cursor::Get(2), nullptr);
    int32_t x = 7;
    int32_t y = 7;
    EXPECT_FALSE(Cursor::GetViewportPosByIndex(2, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    float fx = 7.0f;
    float fy = 7.0f;
    EXPECT_FALSE(Cursor::GetNormalizedPosByIndex(-1, fx, fy));
    EXPECT_EQ(fx, 0.0f);
    Cursor::SetViewportPosByIndex(5, IntPoint{1, 1});
    Cursor::Get(1)->SetRolledOnCallback("On");
    Cursor::Get(1)->SetRolledOffCallback("Off");
    Cursor::ClearAllRolloverCallbacks();
    EXPECT_EQ(Cursor::Get(1)->GetRolledOnCallback(), "");
    EXPECT_EQ(Cursor::Get(1)->GetRolledOffCallback(), "");
    Cursor::DestroyAll();
    EXPECT_EQ(Cursor::GetCount(), 0);
}

// Positions: the letterbox offset is part of the position and not of the viewport point; moving a
// cursor moves the window's cursor unless it is already there; a disabled cursor keeps its place.
TEST_F(CursorTest, PositionsAndTheWindow) {
    GameWindow_Native* const window = OpenWindow();
    Cursor::CreateDefault();
    Cursor* const cursor = Cursor::GetFirst();
    SetAspectRatioLock(true);
    SetRenderDeviceSize(1000, 450); // viewport 800 x 450, offset (100, 0)

    MoveSystemCursor(300, 100);
    Cursor::UpdateFromWindow();
    EXPECT_EQ(cursor->GetPosition(), (IntPoint{400, 100}));
    EXPECT_EQ(cursor->GetViewportPos(), (IntPoint{300, 100}));
    EXPECT_EQ(cursor->GetNormalizedPos(), NormalizedFromPixel(IntPoint{300, 100}));

    // Already there: the window's cursor stays where the user left it.
    platform::GetHeadlessWindowSystem().SetCursorPos(0, 0);
    cursor->SetViewportPos(IntPoint{300, 100});
    int32_t sx = -1;
    int32_t sy = -1;
    platform::GetHeadlessWindowSystem().GetCursorPos(sx, sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    cursor->SetViewportPos(IntPoint{50, 60});
    EXPECT_EQ(cursor->GetPosition(), (IntPoint{150, 60}));
    EXPECT_EQ(window->GetCursorPosition(0), (IntPoint{50, 60}));

    cursor->SetEnabled(false);
    MoveSystemCursor(10, 20);
    Cursor::UpdateFromWindow();
    EXPECT_EQ(cursor->GetViewportPos(), (IntPoint{50, 60}));
    cursor->SetEnabled(true);
    Cursor::UpdateFromWindow();
    EXPECT_EQ(cursor->GetViewportPos(), (IntPoint{10, 20}));
}

// Rollover with a rolled-on function: the function is called with the agent and the look stays; an
// agent without a Rollover object changes nothing. Without functions the cursor takes the Rollover
// object's look and its own back when it leaves.
TEST_F(CursorTest, Rollover) {
    StartScripts(R"(
        function RolledOn(...) Log("on " .. select("#", ...)) end
        function RolledOff(...) Log("off") end
    )");
    Cursor* const cursor = Cursor::Create();
    const Handle<PropertySet> base = MakeSet();
    SetOf(base).SetKeyValue(Symbol("Cursor Size"), 30.0f);
    cursor->SetProperties(base);
    const Handle<PropertySet> hand = MakeSet();
    SetOf(hand).SetKeyValue(Symbol("Cursor Size"), 50.0f);
    FakeAgent door("Door");
    door.mbHasRollover = true;
    door.mhRolloverProperties = hand;
    FakeAgent wall("Wall");

    cursor->RollOn(wall.AsAgent());
    EXPECT_EQ(cursor->GetRolloverAgent(), nullptr);

    cursor->SetRolledOnCallback("RolledOn");
    cursor->SetRolledOffCallback("RolledOff");
    cursor->RollOn(door.AsAgent());
    EXPECT_EQ(cursor->GetRolloverAgent(), door.AsAgent());
    EXPECT_EQ(cursor->GetSize(), 30.0f);
    cursor->RollOff();
    EXPECT_EQ(cursor->GetRolloverAgent(), nullptr);
    // The agents have no script objects here: the functions are called without arguments.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"on 0", "off"}));

    cursor->SetRolledOnCallback("");
    cursor->SetRolledOffCallback("");
    cursor->RollOn(door.AsAgent());
    EXPECT_EQ(cursor->GetSize(), 50.0f);
    EXPECT_EQ(cursor->GetCurrentProperties(), hand);
    cursor->RollOff();
    EXPECT_EQ(cursor->GetSize(), 30.0f);
    EXPECT_EQ(cursor->GetCurrentProperties(), base);

    // A rollover agent that died: leaving it brings the cursor's own look back.
    {
        FakeAgent brief("Brief");
        brief.mbHasRollover = true;
        brief.mhRolloverProperties = hand;
        cursor->RollOn(brief.AsAgent());
    }
    cursor->RollOff();
    EXPECT_EQ(cursor->GetSize(), 30.0f);
    EXPECT_EQ(cursor->GetCurrentProperties(), base);
    Cursor::ResetAllRollovers();
    EXPECT_EQ(cursor->GetRolloverAgent(), nullptr);
}

// The agent under the cursor deleted while a rolled-off function is set: leaving it runs nothing (there is
// no agent to hand over) and shows the cursor's own look once; leaving again, over nothing, changes nothing.
TEST_F(CursorTest, RolloverAgentDeletedUnderTheCursor) {
    StartScripts(R"(
        function RolledOff(...) Log("off " .. select("#", ...)) end
    )");
    Cursor* const cursor = Cursor::Create();
    const Handle<PropertySet> own = MakeSizedSet(30.0f);
    cursor->SetProperties(own);
    cursor->SetRolledOffCallback("RolledOff");
    {
        FakeAgent door("Door");
        GiveRollover(door, MakeSizedSet(50.0f));
        cursor->RollOn(door.AsAgent());
        EXPECT_EQ(cursor->GetSize(), 50.0f);
    }
    cursor->RollOff();
    EXPECT_EQ(cursor->GetRolloverAgent(), nullptr);
    EXPECT_EQ(cursor->GetCurrentProperties(), own);
    EXPECT_EQ(cursor->GetSize(), 30.0f);
    EXPECT_TRUE(TakeLog().empty());

    cursor->SetSize(40.0f);
    cursor->RollOff();
    EXPECT_EQ(cursor->GetSize(), 40.0f);
    EXPECT_TRUE(TakeLog().empty());
}

// Rolling onto an agent whose look cannot be had shows the cursor's own look: after the rollovers were
// reset (which changes no look) the last agent's look stayed on screen while the current properties said
// otherwise.
TEST_F(CursorTest, RolloverLookThatCannotBeLoadedShowsTheCursorsOwnLook) {
    Cursor* const cursor = Cursor::Create();
    const Handle<PropertySet> own = MakeSizedSet(30.0f);
    cursor->SetProperties(own);
    FakeAgent last("Last");
    GiveRollover(last, MakeSizedSet(50.0f));
    cursor->RollOn(last.AsAgent());
    EXPECT_EQ(cursor->GetSize(), 50.0f);
    Cursor::ResetAllRollovers();
    cursor->RollOff();
    EXPECT_EQ(cursor->GetSize(), 50.0f);
    FakeAgent gate("Gate");
    GiveRollover(gate, Handle<PropertySet>(String("nowhere_to_be_found.prop")));
    cursor->RollOn(gate.AsAgent());
    EXPECT_EQ(cursor->GetRolloverAgent(), gate.AsAgent());
    EXPECT_EQ(cursor->GetCurrentProperties(), own);
    EXPECT_EQ(cursor->GetSize(), 30.0f);
}

// A rolled-on or rolled-off function that deletes its agent, whose teardown deletes the agent's
// script object whatever counts it: the function still gets the agent's table, and nothing reaches the
// deleted object after the call.
TEST_F(CursorTest, RolloverFunctionDeletingItsAgent) {
    StartScripts(R"(
        function RolledOn(a) Log("on " .. type(a)) KillAgent() end
        function RolledOff(a) Log("off " .. type(a)) KillAgent() end
    )");
    Cursor* const cursor = Cursor::Create();
    cursor->SetRolledOnCallback("RolledOn");
    cursor->SetRolledOffCallback("RolledOff");
    const Handle<PropertySet> hand = MakeSet();

    FakeAgent* victim = PlaceVictim("Door");
    victim->mbHasRollover = true;
    victim->mhRolloverProperties = hand;
    cursor->RollOn(victim->AsAgent());
    EXPECT_EQ(cursor->GetRolloverAgent(), nullptr) << "the agent is gone";

    victim = PlaceVictim("Gate");
    victim->mbHasRollover = true;
    victim->mhRolloverProperties = hand;
    cursor->SetRolledOnCallback("");
    cursor->RollOn(victim->AsAgent());
    ASSERT_EQ(cursor->GetRolloverAgent(), victim->AsAgent());
    cursor->RollOff();
    EXPECT_EQ(cursor->GetRolloverAgent(), nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"on table", "off table"}));
}

// The module's default file under the pack folder: the keys and values, readable back, and left
// read-only.
TEST_F(CursorTest, ModuleProps) {
    GetMetaClassDescription<TextureHandle>();
    ASSERT_TRUE(Cursor::CreateModuleProps());
    const std::string path = mTemp.Path() + "/pack/Properties/Modules/module_cursor.prop";
    EXPECT_TRUE(platform::PathExists(path));
    EXPECT_FALSE(platform::CanWrite(path));
    // Written again over the read-only file.
    ASSERT_TRUE(Cursor::CreateModuleProps());

    PropertySet read;
    MetaStream stream;
    ASSERT_TRUE(stream.Open("module_cursor.prop", MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    float value = -1.0f;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Cursor Size"), value));
    EXPECT_EQ(value, 32.0f);
    EXPECT_TRUE(read.GetKeyValue(Symbol("Cursor Offset X"), value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(read.GetKeyValue(Symbol("Cursor Offset Y"), value));
    EXPECT_EQ(value, 0.0f);
    Color color;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Cursor Color"), color));
    EXPECT_EQ(color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    TextureHandle texture;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Cursor Texture"), texture));
    EXPECT_TRUE(texture.IsEmpty());
}

} // namespace
} // namespace cvtest

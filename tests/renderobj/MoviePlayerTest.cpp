// The movie-player module: agents that carry "module_movieplayer.prop" get one player that keeps the
// movie keys, checks the movie name against the mounted folders, puts itself on a texture of the mesh
// and takes itself off again, and writes its module file.
#include <gtest/gtest.h>

#include <string>

#include "object/MetaHandle.h"
#include "render/RenderMetaTypes.h"
#include "foundation/Quaternion.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/D3DMesh.h"
#include "render/objects/MoviePlayer.h"
#include "scene/AgentModules.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MoviePlayerTest : public MeshRenderObjectTest {
protected:
    MoviePlayerTest() { MoviePlayer::FillModuleProps(*MakeSet("module_movieplayer.prop").GetObject()); }

    // A renderable agent of hero.d3dmesh (textures skin.d3dtx and cloth.d3dtx) that carries the module.
    Agent* MakeScreen(const char* name) {
        const Handle<PropertySet> base = MakeSet(std::string(name) + "_screen.prop",
                                                 {"module_renderable.prop", "module_movieplayer.prop"});
        base.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("hero.d3dmesh")));
        return mpScene->CreateAgent(String(name), base, Vector3(), Quaternion(), true);
    }
    static MoviePlayer* PlayerOf(Agent* agent) { return agent ? MoviePlayer::FindForAgent(*agent) : nullptr; }
    static void SetKey(Agent* agent, const char* key, const String& value) {
        agent->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    // How many texture instances of the agent's mesh show the player.
    static int Showing(Agent* agent, const MoviePlayer* player) {
        int count = 0;
        for (auto& slot : MeshOf(agent)->mTextureInstances)
            for (auto& instance : slot)
                count += instance.mpMoviePlayer == player ? 1 : 0;
        return count;
    }
};

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Only an agent that carries the module gets a player, a second set-up makes no second one, and the
// keys' defaults are applied: volume 2.0, no movie, nothing looping.
TEST_F(MoviePlayerTest, SetUpOncePerAgent) {
    EXPECT_EQ(PlayerOf(MakeRenderableAgent("plain")), nullptr);
    Agent* const screen = MakeScreen("screen");
    MoviePlayer* const player = PlayerOf(screen);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetAgent(), screen);
    EXPECT_EQ(player->GetVolumeScale(), 2.0f);
    EXPECT_EQ(player->GetMovieName(), String());
    EXPECT_FALSE(player->IsLooping());
    const int32_t entries = screen->GetNode()->GetObjDataCount();
    MoviePlayer::SetupAgentModule(*screen, AgentModules::GetModuleProps(AgentModules::eSlot_MoviePlayer));
    EXPECT_EQ(screen->GetNode()->GetObjDataCount(), entries);
}

// A name no mounted folder holds, or one that climbs out of them, leaves the player without a movie; a
// found name is stored as its full path and marks the movie changed once, however often it is set.
TEST_F(MoviePlayerTest, MovieNameIsResolvedThroughTheMounts) {
    WriteFile(GameFolder::ePack, "intro.bik", "movie");
    WriteFile(GameFolder::ePack, "outro.bik", "movie");
    Agent* const screen = MakeScreen("screen");
    MoviePlayer* const player = PlayerOf(screen);
    ASSERT_NE(player, nullptr);

    SetKey(screen, "Movie name", String("intro.bik"));
    const std::string path = player->GetMovieName().StdString();
    EXPECT_TRUE(EndsWith(path, "intro.bik")) << path;
    EXPECT_GT(path.size(), std::string("intro.bik").size()) << "the full path";
    EXPECT_TRUE(player->IsMovieChanged());
    EXPECT_FALSE(player->IsFrameReady());
    EXPECT_EQ(player->GetFrame(), 0);

    player->ClearMovieChanged();
    player->SetMovieName(String("intro.bik"));
    EXPECT_FALSE(player->IsMovieChanged()) << "the same movie is no new movie";
    EXPECT_EQ(player->GetMovieName().StdString(), path);
    player->SetMovieName(String("outro.bik"));
    EXPECT_TRUE(player->IsMovieChanged());

    for (const char* bad : {"missing.bik", "../intro.bik", "/etc/passwd", ""}) {
        player->SetMovieName(String("intro.bik"));
        player->SetMovieName(String(bad));
        EXPECT_EQ(player->GetMovieName(), String()) << bad;
        EXPECT_FALSE(player->IsMovieChanged()) << bad;
    }
}

// A name with a folder part (either separator) is kept as written, as the mounted folders keep it: they
// open such a name inside themselves, from the folder that holds it. It is a new movie like any other;
// one that climbs out or starts at a root or a drive is still refused.
TEST_F(MoviePlayerTest, MovieNameWithAFolderPartIsKeptAsWritten) {
    WriteFile(GameFolder::ePack, "intro.bik", "movie");
    Agent* const screen = MakeScreen("screen");
    MoviePlayer* const player = PlayerOf(screen);
    ASSERT_NE(player, nullptr);
    for (const char* kept : {"movies\\intro.bik", "movies/intro.bik", "./intro.bik", "a\\b", "x/"}) {
        player->SetMovieName(String("intro.bik"));
        ASSERT_TRUE(EndsWith(player->GetMovieName().StdString(), "intro.bik"));
        player->ClearMovieChanged();
        SetKey(screen, "Movie name", String(kept));
        EXPECT_EQ(player->GetMovieName(), String(kept)) << kept;
        EXPECT_TRUE(player->IsMovieChanged()) << kept;
    }
    for (const char* bad :
         {"movies\\..\\..\\intro.bik", "a/../../intro.bik", "\\intro.bik", "C:\\intro.bik"}) {
        player->SetMovieName(String("intro.bik"));
        player->ClearMovieChanged();
        SetKey(screen, "Movie name", String(bad));
        EXPECT_EQ(player->GetMovieName(), String()) << bad;
        EXPECT_FALSE(player->IsMovieChanged()) << bad;
    }
}

// The player goes onto the mesh texture of its name and moves with the name; a name the mesh lacks
// leaves it on none, and its end takes it off the texture that shows it.
TEST_F(MoviePlayerTest, TextureBindingFollowsTheName) {
    Agent* const screen = MakeScreen("screen");
    MoviePlayer* const player = PlayerOf(screen);
    ASSERT_NE(player, nullptr);
    SetKey(screen, "Movie texture name", String("skin.d3dtx"));
    RenderObject_Mesh* const mesh = MeshOf(screen);
    ASSERT_NE(player->GetTextureInstance(), nullptr);
    EXPECT_EQ(player->GetTextureInstance(), mesh->FindTextureInstance(Symbol("skin.d3dtx")));
    EXPECT_EQ(Showing(screen, player), 1);

    SetKey(screen, "Movie texture name", String("cloth.d3dtx"));
    EXPECT_EQ(mesh->FindTextureInstance(Symbol("skin.d3dtx"))->mpMoviePlayer, nullptr);
    EXPECT_EQ(mesh->FindTextureInstance(Symbol("cloth.d3dtx"))->mpMoviePlayer, player);

    SetKey(screen, "Movie texture name", String("poster.d3dtx"));
    EXPECT_EQ(player->GetTextureInstance(), nullptr);
    EXPECT_EQ(player->GetTextureName(), String("poster.d3dtx"));
    EXPECT_EQ(Showing(screen, player), 0);

    SetKey(screen, "Movie texture name", String("skin.d3dtx"));
    screen->GetNode()->DeleteObjData<MoviePlayer>(Symbol());
    EXPECT_EQ(PlayerOf(screen), nullptr);
    EXPECT_EQ(Showing(screen, player), 0) << "no texture is left showing a player that is gone";
}

// A name the mesh did not have is remembered and not tried again when it comes once more, even after
// the mesh gained a texture of that name; another name in between binds it.
TEST_F(MoviePlayerTest, UnknownTextureNameIsNotRetried) {
    D3DMesh* const poster = new D3DMesh();
    poster->mName = String("poster.d3dmesh");
    poster->mTextures[0].PushBack(MeshTexture("poster.d3dtx", "poster"));
    poster->mTriangleSets.PushBackDefault().mTxIndex[0] = 0;
    mCache.AddObject(String("poster.d3dmesh"), poster, GetMetaClassDescription<D3DMesh>());
    Agent* const screen = MakeScreen("screen");
    MoviePlayer* const player = PlayerOf(screen);
    ASSERT_NE(player, nullptr);
    player->SetTextureName(String("poster.d3dtx"));
    EXPECT_EQ(player->GetTextureInstance(), nullptr);

    screen->GetAgentProps().GetObject()->SetKeyValue(Symbol("D3D Mesh"),
                                                     Handle<D3DMesh>(String("poster.d3dmesh")));
    PropertySet::ProcessModifiedSets();
    ASSERT_NE(MeshOf(screen)->FindTextureInstance(Symbol("poster.d3dtx")), nullptr);
    player->SetTextureName(String("poster.d3dtx"));
    EXPECT_EQ(player->GetTextureInstance(), nullptr);
    EXPECT_EQ(Showing(screen, player), 0);

    player->SetTextureName(String());
    player->SetTextureName(String("poster.d3dtx"));
    EXPECT_EQ(Showing(screen, player), 1);
}

// Looping and the volume are kept, "Movie playing" does nothing, and no frame or plane ever exists.
TEST_F(MoviePlayerTest, SettingsAreKeptAndNothingPlays) {
    Agent* const screen = MakeScreen("screen");
    MoviePlayer* const player = PlayerOf(screen);
    ASSERT_NE(player, nullptr);
    PropertySet* const props = screen->GetAgentProps().GetObject();
    props->SetKeyValue(Symbol("Movie looping"), true);
    props->SetKeyValue(Symbol("Movie volume scale"), 0.3f);
    props->SetKeyValue(Symbol("Movie playing"), true);
    PropertySet::ProcessModifiedSets();
    EXPECT_TRUE(player->IsLooping());
    EXPECT_EQ(player->GetVolumeScale(), 0.3f);
    EXPECT_FALSE(player->HasFrame());
    EXPECT_FALSE(player->IsMovieChanged());
    for (int32_t plane = 0; plane < 3; ++plane)
        EXPECT_EQ(player->GetPlaneTexture(plane), nullptr) << plane;
}

// The type as reflection sees it: named, its agent its one member, and made on demand.
TEST_F(MoviePlayerTest, TypeDescription) {
    MetaClassDescription* const type = GetMetaClassDescription<MoviePlayer>();
    EXPECT_EQ(type->GetTypeName(), String("MoviePlayer"));
    ASSERT_NE(type->mpFirstMember, nullptr);
    EXPECT_STREQ(type->mpFirstMember->mpName, "mpAgent");
    EXPECT_EQ(type->mpFirstMember->mpNextMember, nullptr);
    ASSERT_NE(type->mpVTable, nullptr);
    void* const made = type->mpVTable->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<MoviePlayer*>(made)->GetVolumeScale(), 2.0f);
    type->mpVTable->Delete(made);
}

// The module file holds the five keys with their defaults; the volume is 2.0, not 1.0.
TEST_F(MoviePlayerTest, ModuleFileHoldsTheFiveKeys) {
    ASSERT_TRUE(MoviePlayer::CreateModuleProps());
    MetaStream stream;
    ASSERT_TRUE(stream.Open((mTemp.Path() + "/pack/Properties/Modules/module_movieplayer.prop").c_str(),
                            MetaStream::eMetaStream_Read));
    PropertySet read;
    ASSERT_TRUE(PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(read.GetNumKeys(false), 5);
    String name("x"), texture("x");
    bool looping = true, playing = true;
    float volume = 0.0f;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Movie name"), name, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Movie texture name"), texture, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Movie looping"), looping, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Movie playing"), playing, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Movie volume scale"), volume, false));
    EXPECT_EQ(name, String());
    EXPECT_EQ(texture, String());
    EXPECT_FALSE(looping);
    EXPECT_FALSE(playing);
    EXPECT_EQ(volume, 2.0f);
}

} // namespace
} // namespace cvtest

// MoviePlayer: its module set-up and keys, the movie name checked against the mounted folders, and its
// place on a texture of the agent's mesh.
#include "render/objects/MoviePlayer.h"

#include "filesys/FileSysBase.h"
#include "foundation/Callbacks.h"
#include "object/HandleObjectInfo.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

using M = MoviePlayer;

// The defaults in FillModuleProps and the bindings in BindKeys both take their keys from here, so
// a key written to the module file is the one the player listens to.
struct MovieKeys {
    Symbol mName{"Movie name"};
    Symbol mTextureName{"Movie texture name"};
    Symbol mLooping{"Movie looping"};
    Symbol mPlaying{"Movie playing"};
    Symbol mVolumeScale{"Movie volume scale"};
};
// Made at the first call, so the symbols do not depend on the order in which static objects of
// different files are constructed.
const MovieKeys& Keys() {
    static const MovieKeys keys;
    return keys;
}

// Arg is deduced from the setter, so one helper serves the String, bool and float keys. Without a
// callback the key is simply left unbound.
template <class Arg> void Bind(PropertySet& props, const Symbol& key, M& player, void (M::*method)(Arg)) {
    if (FunctionBase* const callback = NewCallback(&player, method))
        props.AddKeyCallback(key, callback);
}

} // namespace

// The key callbacks stay with the original as well. Since no texture instance names the copy as
// its player, destroying the copy takes nothing off the original's texture.
MoviePlayer::MoviePlayer(const MoviePlayer& other)
    : RenderMoviePlayer(), mpAgent(other.mpAgent), mMovieName(other.mMovieName),
      mTextureName(other.mTextureName), mbFrameReady(other.mbFrameReady), mbLooping(other.mbLooping),
      mbMovieChanged(other.mbMovieChanged), mVolumeScale(other.mVolumeScale),
      mpTextureInstance(other.mpTextureInstance), mFrame(other.mFrame) {}

// Both steps reach their target through mpAgent. Callbacks left on the property set would call a
// destroyed player at the next key change.
MoviePlayer::~MoviePlayer() {
    Unbind();
    if (mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
}

void MoviePlayer::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    // A second player would bind the same keys and fight the first over the texture.
    if (!node || !AgentModules::AgentCarries(agent, module) || FindForAgent(agent))
        return;
    MoviePlayer* const player = new MoviePlayer();
    player->SetAgent(&agent);
    // Until the node accepts the player, this function owns it. On refusal the destructor undoes
    // the texture and key bindings that SetAgent has just made.
    if (!node->AddObjData(player, Symbol()))
        delete player;
}

MoviePlayer* MoviePlayer::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<MoviePlayer>(Symbol(), false) : nullptr;
}

void MoviePlayer::FillModuleProps(PropertySet& set) {
    const MovieKeys& keys = Keys();
    set.SetKeyValue(keys.mName, String());
    set.SetKeyValue(keys.mTextureName, String());
    set.SetKeyValue(keys.mLooping, false);
    set.SetKeyValue(keys.mPlaying, false);
    set.SetKeyValue(keys.mVolumeScale, kDefaultVolumeScale);
}

bool MoviePlayer::CreateModuleProps() {
    PropertySet defaults;
    FillModuleProps(defaults);
    return WriteModulePropertyFile(kModuleFileName, defaults);
}

void MoviePlayer::SetAgent(Agent* agent) {
    // Stored before the keys are bound: binding applies their values at once, and SetTextureName
    // finds the mesh through mpAgent.
    mpAgent = agent;
    if (PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr)
        BindKeys(*props);
}

void MoviePlayer::BindKeys(PropertySet& props) {
    const MovieKeys& keys = Keys();
    Bind(props, keys.mName, *this, &M::SetMovieName);
    Bind(props, keys.mTextureName, *this, &M::SetTextureName);
    Bind(props, keys.mLooping, *this, &M::SetLooping);
    Bind(props, keys.mPlaying, *this, &M::SetPlaying);
    Bind(props, keys.mVolumeScale, *this, &M::SetVolumeScale);
    // Runs after the five bindings, so values already in the set reach the setters without waiting
    // for a change.
    props.CallAllCallbacks(this);
}

void MoviePlayer::ClearMovie() {
    mMovieName.clear();
    mbMovieChanged = false;
    mbFrameReady = false;
}

// Works on a copy, which ResolvePath turns into the full path that is kept. The tests run left to
// right, so the file system is used only for a non-empty bare name and when it exists.
void MoviePlayer::SetMovieName(const String& name) {
    String path = name;
    FileSysBase* const files = FileSysBase::Get();
    // A name from data stays inside the mounted folders: nothing that climbs out is kept. A name with a
    // folder part is kept as written: the mounted folders open it from the folder that holds it.
    if (path.empty() || !HandleObjectInfo::IsBareResourceName(path) || !files || !files->ResolvePath(path)) {
        // A name that fails also drops the movie set before; the old one does not stay in its
        // place.
        ClearMovie();
        return;
    }
    // Compared after resolving, so another spelling of the same file neither marks the movie
    // changed nor resets the frame.
    if (path == mMovieName)
        return;
    mMovieName = path;
    mbMovieChanged = true;
    mbFrameReady = false;
    mFrame = 0;
}

void MoviePlayer::SetTextureName(const String& name) {
    if (name == mTextureName)
        return;
    // Leaves the old texture first, so the player is never shown on two names at once and a name
    // the mesh lacks leaves it shown nowhere.
    Unbind();
    RenderObject_Mesh* const mesh = mpAgent ? RenderObject_Mesh::FindForAgent(*mpAgent) : nullptr;
    if (RenderObject_Mesh::TextureInstance* const instance =
            mesh ? mesh->FindTextureInstance(Symbol(name)) : nullptr) {
        instance->SetOverrideTexture(this);
        mpTextureInstance = instance;
    }
    mTextureName = name;
}

// The remembered pointer serves only as a sign that a binding was made. It is cleared before the
// mesh is looked up, so it goes even when the agent has no mesh any more.
void MoviePlayer::Unbind() {
    if (!mpTextureInstance)
        return;
    mpTextureInstance = nullptr;
    RenderObject_Mesh* const mesh = mpAgent ? RenderObject_Mesh::FindForAgent(*mpAgent) : nullptr;
    if (!mesh)
        return;
    // Searches all slots by player, because copied instances carry the same mpMoviePlayer. An
    // instance that another player has taken over since is left alone.
    for (DCArray<RenderObject_Mesh::TextureInstance>& slot : mesh->mTextureInstances)
        for (RenderObject_Mesh::TextureInstance& instance : slot)
            if (instance.mpMoviePlayer == this)
                instance.SetOverrideTexture(nullptr);
}

C3Texture* MoviePlayer::GetPlaneTexture(int32_t) {
    return nullptr;
}
